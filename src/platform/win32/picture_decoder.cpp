// Picture decoding through WIC. The header is read first, so that a size above the limit is
// refused before the decoder allocates anything; the first frame is converted to 32-bit BGRA
// and blended over the background, with a GIF's first image placed on its logical screen.
#include "platform/win32/picture_decoder.h"

#include <wincodec.h>

#include <algorithm>

#include "platform/host/wide_win32.h"
#include "platform/win32/picture_header.h"
#include "platform/win32/win32_picture.h"

namespace wisplet::win32 {
namespace {

// Releases a COM interface when it goes out of scope.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() {
    if (p_ != nullptr) p_->Release();
  }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  // Gives a creating call the place to store its pointer. What is held already isn't released
  // first, so each ComPtr is filled once at most.
  T** Out() { return &p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_ = nullptr;
};

// Positioned reads from the file, for the header reader.
class FileReader {
 public:
  explicit FileReader(const std::wstring& path)
      : file_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~FileReader() {
    // CreateFileW reports failure with INVALID_HANDLE_VALUE, not null, so ok() decides whether
    // there is a handle to close.
    if (ok()) CloseHandle(file_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  bool ok() const { return file_ != INVALID_HANDLE_VALUE; }

  // The OVERLAPPED carries the position, so no seek is needed: offset 0x100000010 goes in as
  // Offset 0x10 and OffsetHigh 1. A read cut short by the end of the file counts as a failure, so
  // the header reader never takes a partly filled buffer for a full one.
  bool ReadAt(std::uint64_t offset, void* out, std::size_t size) const {
    OVERLAPPED at{};
    at.Offset = static_cast<DWORD>(offset);
    at.OffsetHigh = static_cast<DWORD>(offset >> 32);
    DWORD got = 0;
    return ReadFile(file_, out, static_cast<DWORD>(size), &got, &at) && got == size;
  }

 private:
  HANDLE file_;
};

// Decode turns Unknown away before it asks, so the default stands for a GIF.
const GUID& ContainerFormat(PictureKind kind) {
  switch (kind) {
    case PictureKind::Bmp: return GUID_ContainerFormatBmp;
    case PictureKind::Ico: return GUID_ContainerFormatIco;
    default: return GUID_ContainerFormatGif;
  }
}

// c over background with alpha a (0..255), rounded; one channel.
std::uint32_t Blend(std::uint32_t c, std::uint32_t background, std::uint32_t a) {
  // Adding 127, half the divisor, rounds to the nearest: 200 over 100 at alpha 128 is (25600 +
  // 12700 + 127) / 255 = 150. Alpha 255 gives c exactly, and alpha 0 the background.
  return (c * a + background * (255 - a) + 127) / 255;
}

}  // namespace

PictureDecoder::~PictureDecoder() {
  if (factory_ != nullptr) factory_->Release();
}

// Made on first use and kept for later pictures. COM must be initialised on the calling thread;
// after a failure the pointer stays null and the next call tries again.
IWICImagingFactory* PictureDecoder::Factory() {
  if (factory_ == nullptr) {
    CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                     IID_IWICImagingFactory, reinterpret_cast<void**>(&factory_));
  }
  return factory_;
}

// The background holds red in its lowest byte, then green, then blue, and the pixels come out in
// the same order. Of the failures, only a header size over the limits sets a status of its own.
platform::DecodedPicture PictureDecoder::Decode(const std::string& path, std::uint32_t background) {
  platform::DecodedPicture result;
  const std::wstring widePath = host::Widen(path);
  PictureHeader header;
  {
    // The inner block closes this handle before WIC opens the path for itself.
    FileReader reader(widePath);
    if (!reader.ok()) return result;
    header = ReadPictureHeader([&](std::uint64_t offset, void* out, std::size_t size) {
      return reader.ReadAt(offset, out, size);
    });
  }
  if (header.kind == PictureKind::Unknown || header.width <= 0 || header.height <= 0) return result;
  // The product is taken in 64 bits, since two large sides could overflow an int.
  if (header.largestSide > platform::kMaxPictureSide ||
      static_cast<std::int64_t>(header.width) * header.height > platform::kMaxPicturePixels) {
    result.status = platform::DecodeStatus::TooLarge;
    return result;
  }

  IWICImagingFactory* factory = Factory();
  if (factory == nullptr) return result;
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapSource> converted;
  // The chain stops at the first failure, so each step can rely on the interface the one before it
  // filled.
  if (FAILED(factory->CreateStream(stream.Out())) ||
      FAILED(stream->InitializeFromFilename(widePath.c_str(), GENERIC_READ)) ||
      FAILED(factory->CreateDecoder(ContainerFormat(header.kind), nullptr, decoder.Out())) ||
      FAILED(decoder->Initialize(stream.get(), WICDecodeMetadataCacheOnDemand)) ||
      FAILED(decoder->GetFrame(0, frame.Out()))) {
    return result;
  }
  UINT frameWidth = 0, frameHeight = 0;
  // The frame's own size is checked too, since it may differ from the header's and it sets the
  // size of the buffer below.
  if (FAILED(frame->GetSize(&frameWidth, &frameHeight)) || frameWidth == 0 || frameHeight == 0 ||
      frameWidth > static_cast<UINT>(platform::kMaxPictureSide) ||
      frameHeight > static_cast<UINT>(platform::kMaxPictureSide) ||
      static_cast<std::int64_t>(frameWidth) * frameHeight > platform::kMaxPicturePixels) {
    return result;
  }
  if (FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, frame.get(), converted.Out())))
    return result;
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(frameWidth) * frameHeight * 4);
  if (FAILED(converted->CopyPixels(nullptr, frameWidth * 4, static_cast<UINT>(bgra.size()),
                                   bgra.data()))) {
    return result;
  }

  // A BMP or ICO is its first frame; a GIF is its logical screen with the first image on it,
  // and the screen's uncovered parts are transparent.
  int width = static_cast<int>(frameWidth), height = static_cast<int>(frameHeight);
  int left = 0, top = 0;
  if (header.kind == PictureKind::Gif) {
    width = header.width;
    height = header.height;
    left = header.imageLeft;
    top = header.imageTop;
  }
  const std::uint32_t backR = background & 0xFF, backG = (background >> 8) & 0xFF,
                      backB = (background >> 16) & 0xFF;
  // Filled with the background first, so whatever the frame doesn't cover already has its final
  // colour.
  result.pixels.assign(static_cast<std::size_t>(width) * height, background);
  // Clips the image to the screen: 40 rows placed at top 80 of a 100-high screen leave 20. An
  // image wholly outside gives zero or less, and the loop doesn't run.
  const int rows = std::min(static_cast<int>(frameHeight), height - top);
  const int columns = std::min(static_cast<int>(frameWidth), width - left);
  for (int y = 0; y < rows; ++y) {
    // The rows step by different widths: the source by the frame's, the target by the whole
    // picture's.
    const std::uint8_t* in = bgra.data() + static_cast<std::size_t>(y) * frameWidth * 4;
    std::uint32_t* out = result.pixels.data() + static_cast<std::size_t>(y + top) * width + left;
    for (int x = 0; x < columns; ++x, in += 4) {
      const std::uint32_t a = in[3];
      const std::uint32_t r = Blend(in[2], backR, a), g = Blend(in[1], backG, a),
                          b = Blend(in[0], backB, a);
      // WIC's bytes run blue, green, red, alpha; here red goes lowest, and the alpha is used up by
      // the blend.
      out[x] = r | (g << 8) | (b << 16);
    }
  }
  result.picture = Win32Picture::FromPixels(width, height, result.pixels);
  // A failed result carries no pixels; size and Ok are set only once the picture exists.
  if (result.picture == nullptr) {
    result.pixels.clear();
    return result;
  }
  result.width = width;
  result.height = height;
  result.status = platform::DecodeStatus::Ok;
  return result;
}

}  // namespace wisplet::win32
