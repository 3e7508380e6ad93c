// Frame pictures through GdkPixbuf's loaders. The program reads each header itself first: the
// signature names the loader, the stated size is refused there when too large, and the loader is
// fed only what gives the program's picture: a BMP whole, an ICO rewritten to hold only its
// first image (GdkPixbuf would choose the largest), a GIF up to the end of its first image.
#include "platform/host/picture_decoder_posix.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/host/unique_fd_posix.h"

namespace wisplet::host {
namespace {

using platform::DecodeStatus;
using platform::kMaxPicturePixels;
using platform::kMaxPictureSide;
using Bytes = std::vector<std::uint8_t>;

// The bytes of a picture file, read where they are needed.
class Source {
 public:
  virtual ~Source() = default;
  virtual std::uint64_t Size() const = 0;
  // Up to out.size() bytes from offset; out is cut to what the file holds there.
  virtual void ReadAt(std::uint64_t offset, Bytes& out) const = 0;

  Bytes Read(std::uint64_t offset, std::size_t size) const {
    Bytes out(size);
    ReadAt(offset, out);
    return out;
  }
};

class MemorySource : public Source {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  void ReadAt(std::uint64_t offset, Bytes& out) const override {
    const std::size_t n =
        offset >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    if (n > 0) std::memcpy(out.data(), data_ + offset, n);
    out.resize(n);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class FileSource : public Source {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  void ReadAt(std::uint64_t offset, Bytes& out) const override {
    std::size_t got = 0;
    while (got < out.size() && offset + got < size_) {
      const ssize_t n = pread(fd_, out.data() + got, out.size() - got, static_cast<off_t>(offset + got));
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    out.resize(got);
  }

 private:
  int fd_;
  std::uint64_t size_;
};

std::uint32_t U16(const Bytes& b, std::size_t i) {
  return static_cast<std::uint32_t>(b[i] | b[i + 1] << 8);
}
std::uint32_t U32(const Bytes& b, std::size_t i) {
  return static_cast<std::uint32_t>(b[i]) | static_cast<std::uint32_t>(b[i + 1]) << 8 |
         static_cast<std::uint32_t>(b[i + 2]) << 16 | static_cast<std::uint32_t>(b[i + 3]) << 24;
}
std::uint32_t U32BigEndian(const Bytes& b, std::size_t i) {
  return static_cast<std::uint32_t>(b[i]) << 24 | static_cast<std::uint32_t>(b[i + 1]) << 16 |
         static_cast<std::uint32_t>(b[i + 2]) << 8 | static_cast<std::uint32_t>(b[i + 3]);
}
// A signed 32-bit size: a negative height only means rows stored top-down.
std::int64_t Magnitude(std::uint32_t v) { return std::llabs(static_cast<std::int32_t>(v)); }

bool TooLarge(std::int64_t width, std::int64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels;
}

// What the header allows, and what the loader is fed: prefix, then the file's bytes from..to,
// then suffix.
struct Plan {
  DecodeStatus status = DecodeStatus::Unreadable;  // Ok: decode
  const char* loader = nullptr;
  Bytes prefix, suffix;
  std::uint64_t from = 0, to = 0;
  int width = 0, height = 0;  // the program's picture
};

Plan Refused(DecodeStatus status) {
  Plan plan;
  plan.status = status;
  return plan;
}

Plan Sized(const char* loader, std::int64_t width, std::int64_t height) {
  if (TooLarge(width, height)) return Refused(DecodeStatus::TooLarge);
  if (width <= 0 || height <= 0) return Refused(DecodeStatus::Unreadable);
  Plan plan;
  plan.status = DecodeStatus::Ok;
  plan.loader = loader;
  plan.width = static_cast<int>(width);
  plan.height = static_cast<int>(height);
  return plan;
}

Plan PlanBmp(const Source& source) {
  const Bytes h = source.Read(0, 54);
  if (h.size() < 26) return Refused(DecodeStatus::Unreadable);
  const std::uint64_t fileSize = source.Size();
  const std::uint32_t dataOffset = U32(h, 10), headerSize = U32(h, 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t bitsPerPixel = 0, compression = 0;
  bool haveInfo = true;
  if (headerSize == 12) {  // the old core header: 16-bit sizes
    width = U16(h, 18);
    height = U16(h, 20);
    bitsPerPixel = U16(h, 24);
  } else if (headerSize >= 40) {
    width = Magnitude(U32(h, 18));
    height = Magnitude(U32(h, 22));
    haveInfo = h.size() >= 34;
    if (haveInfo) {
      bitsPerPixel = U16(h, 28);
      compression = U32(h, 30);
    }
  } else {
    return Refused(DecodeStatus::Unreadable);
  }
  // The stated size decides, even for a file too short to hold the rest of its header.
  Plan plan = Sized("bmp", width, height);
  if (plan.status != DecodeStatus::Ok) return plan;
  // A header or pixel data that would start beyond the file's end: the loader would wait (and
  // allocate) for bytes that never come.
  if (!haveInfo || 14 + static_cast<std::uint64_t>(headerSize) > fileSize || dataOffset > fileSize)
    return Refused(DecodeStatus::Unreadable);
  // BI_RGB and BI_BITFIELDS store every row in full; a file shorter than its rows would show
  // whatever the decoder's memory held there. The run-length kinds say where their rows end.
  if ((compression == 0 || compression == 3) && bitsPerPixel > 0 && bitsPerPixel <= 32) {
    const std::int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    if (static_cast<std::int64_t>(dataOffset) + stride * height > static_cast<std::int64_t>(fileSize))
      return Refused(DecodeStatus::Unreadable);
  }
  // Pixel data said to start inside the headers or the colour table is read from right after
  // them, as a reader that only ever reads forward does; GdkPixbuf would take the overlap for a
  // gap of gigabytes.
  const std::uint32_t coloursUsed = headerSize != 12 && h.size() >= 50 ? U32(h, 46) : 0;
  const std::uint64_t colours =
      bitsPerPixel > 8 ? 0 : coloursUsed != 0 ? coloursUsed : std::uint64_t{1} << bitsPerPixel;
  const std::uint64_t tablesEnd = 14 + std::uint64_t{headerSize} + colours * (headerSize == 12 ? 3 : 4) +
                                  (compression == 3 && headerSize == 40 ? 12 : 0);
  if (tablesEnd > fileSize) return Refused(DecodeStatus::Unreadable);
  plan.prefix.assign(h.begin(), h.begin() + 14);
  if (dataOffset < tablesEnd) {
    for (int i = 0; i < 4; ++i) plan.prefix[10 + i] = static_cast<std::uint8_t>(tablesEnd >> (8 * i));
  }
  plan.from = 14;
  plan.to = fileSize;
  return plan;
}

// Moves offset past a chain of GIF sub-blocks (each a length byte and that many bytes, ended
// by a zero length); false when the file ends first.
bool SkipSubBlocks(const Source& source, std::uint64_t& offset) {
  for (;;) {
    const Bytes length = source.Read(offset, 1);
    if (length.empty()) return false;
    offset += 1 + length[0];
    if (length[0] == 0) return true;
  }
}

Plan PlanGif(const Source& source) {
  const Bytes screen = source.Read(0, 13);
  if (screen.size() < 13) return Refused(DecodeStatus::Unreadable);
  const std::int64_t width = U16(screen, 6), height = U16(screen, 8);
  std::uint64_t offset = 13;
  if (screen[10] & 0x80) offset += 3u << ((screen[10] & 7) + 1);  // the global colour table
  // Extensions (the first image's transparency among them) come before the first image. Every
  // step moves forward, so the walk ends with the file.
  for (;;) {
    const Bytes introducer = source.Read(offset, 1);
    if (introducer.empty() || (introducer[0] != 0x21 && introducer[0] != 0x2C))
      return Refused(DecodeStatus::Unreadable);  // the trailer, garbage or the end: no image
    if (introducer[0] == 0x2C) break;
    offset += 2;
    if (!SkipSubBlocks(source, offset)) return Refused(DecodeStatus::Unreadable);
  }
  const Bytes image = source.Read(offset, 10);
  if (image.size() < 10) return Refused(DecodeStatus::Unreadable);
  const std::int64_t imageWidth = U16(image, 5), imageHeight = U16(image, 7);
  // The loader builds the first image at its own size before placing it on the screen.
  if (TooLarge(imageWidth, imageHeight)) return Refused(DecodeStatus::TooLarge);
  Plan plan = Sized("gif", width, height);
  if (plan.status != DecodeStatus::Ok) return plan;
  offset += 10;
  if (image[9] & 0x80) offset += 3u << ((image[9] & 7) + 1);  // the image's colour table
  offset += 1;                                                // the LZW code size
  // Only the first image goes to the loader: the frames after it are never shown, and a long
  // animation would be decoded (and kept) whole.
  if (SkipSubBlocks(source, offset)) plan.suffix = {0x3B};
  plan.to = std::min(offset, source.Size());
  return plan;
}

Plan PlanIco(const Source& source) {
  const Bytes directory = source.Read(0, 6 + 16);
  if (directory.size() < 6 + 16 || U16(directory, 4) == 0) return Refused(DecodeStatus::Unreadable);
  const std::uint32_t resourceBytes = U32(directory, 6 + 8), offset = U32(directory, 6 + 12);
  const Bytes image = source.Read(offset, 40);
  static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (image.size() >= 24 && std::equal(kPngSignature, kPngSignature + 8, image.begin())) {
    // A PNG stored whole: GdkPixbuf's PNG loader reads it.
    Plan plan = Sized("png", U32BigEndian(image, 16), U32BigEndian(image, 20));
    if (plan.status != DecodeStatus::Ok) return plan;
    plan.from = offset;
    plan.to = std::min<std::uint64_t>(source.Size(), std::uint64_t{offset} + resourceBytes);
    return plan;
  }
  if (image.size() < 40 || U32(image, 0) < 40) return Refused(DecodeStatus::Unreadable);
  // The DIB's height counts the colour rows and the mask's rows together.
  const std::int64_t width = Magnitude(U32(image, 4)), height = Magnitude(U32(image, 8)) / 2;
  Plan plan = Sized("ico", width, height);
  if (plan.status != DecodeStatus::Ok) return plan;
  // Just the bytes of the first image: its header, colours, pixel rows and mask rows.
  const std::uint32_t bitsPerPixel = U16(image, 14), coloursUsed = U32(image, 32);
  const std::uint64_t colours = coloursUsed != 0 ? coloursUsed : bitsPerPixel <= 8 ? 1u << bitsPerPixel : 0;
  const std::uint64_t rows = static_cast<std::uint64_t>((width * bitsPerPixel + 31) / 32 * 4) +
                             static_cast<std::uint64_t>((width + 31) / 32 * 4);
  const std::uint64_t bytes = U32(image, 0) + colours * 4 + rows * static_cast<std::uint64_t>(height);
  // A colour table the file does not hold: the loader would allocate for it and wait.
  if (std::uint64_t{offset} + U32(image, 0) + colours * 4 > source.Size())
    return Refused(DecodeStatus::Unreadable);
  plan.from = offset;
  plan.to = std::min(source.Size(), offset + bytes);
  // A directory of that one image, which then starts right after it.
  plan.prefix.assign(directory.begin(), directory.end());
  plan.prefix[4] = 1;
  plan.prefix[5] = 0;
  const std::uint64_t fed = plan.to - plan.from;
  for (int i = 0; i < 4; ++i) {
    plan.prefix[6 + 8 + i] = static_cast<std::uint8_t>(fed >> (8 * i));
    plan.prefix[6 + 12 + i] = static_cast<std::uint8_t>(22u >> (8 * i));
  }
  return plan;
}

// The kind of picture by its first bytes, as the window system's picture loader tells them: a
// BMP, an ICO or a GIF, and nothing else (not a PNG named ".bmp").
Plan PlanPicture(const Source& source) {
  const Bytes m = source.Read(0, 6);
  if (m.size() < 6) return Refused(DecodeStatus::Unreadable);
  if (m[0] == 'B' && m[1] == 'M') return PlanBmp(source);
  if (m[0] == 0 && m[1] == 0 && m[2] == 1 && m[3] == 0) return PlanIco(source);
  if (m[0] == 'G' && m[1] == 'I' && m[2] == 'F' && m[3] == '8' && (m[4] == '7' || m[4] == '9') &&
      m[5] == 'a')
    return PlanGif(source);
  return Refused(DecodeStatus::Unreadable);
}

// The loader states the size it found before it allocates any pixel; a size other than the
// header's (or beyond the limits) stops it there.
struct SizeCheck {
  int width, height;
  bool refused = false;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (TooLarge(width, height) || width <= 0 || height <= 0 || width > check->width ||
      height > check->height) {
    check->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);  // the loader's sign to allocate nothing more
  }
}

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};

// Feeds the planned bytes to a loader of the planned kind; the pixbuf it made, or null.
GdkPixbuf* Load(const Source& source, const Plan& plan, GdkPixbufLoader* loader, SizeCheck& check) {
  const auto write = [&](const std::uint8_t* data, std::size_t size) {
    return size == 0 || (!check.refused && gdk_pixbuf_loader_write(loader, data, size, nullptr));
  };
  bool ok = write(plan.prefix.data(), plan.prefix.size());
  Bytes chunk;
  for (std::uint64_t at = plan.from; ok && at < plan.to; at += chunk.size()) {
    chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(plan.to - at, 1 << 16)));
    source.ReadAt(at, chunk);
    if (chunk.empty()) break;
    ok = write(chunk.data(), chunk.size());
  }
  ok = ok && write(plan.suffix.data(), plan.suffix.size());
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (!ok || !closed || check.refused) return nullptr;
  return gdk_pixbuf_loader_get_pixbuf(loader);
}

PicturePixels Decode(const Source& source) {
  PicturePixels result;
  const Plan plan = PlanPicture(source);
  if (plan.status != DecodeStatus::Ok) {
    result.status = plan.status;
    return result;
  }
  const std::unique_ptr<GdkPixbufLoader, GObjectDeleter<GdkPixbufLoader>> loader(
      gdk_pixbuf_loader_new_with_type(plan.loader, nullptr));
  if (loader == nullptr) return result;
  SizeCheck check{plan.width, plan.height};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &check);
  GdkPixbuf* pixbuf = Load(source, plan, loader.get(), check);
  if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return result;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (channels != (alpha ? 4 : 3)) return result;
  // The picture at the header's size; a GIF's screen beyond its first image stays transparent.
  const int width = std::min(plan.width, gdk_pixbuf_get_width(pixbuf));
  const int height = std::min(plan.height, gdk_pixbuf_get_height(pixbuf));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  result.rgb.assign(static_cast<std::size_t>(plan.width) * static_cast<std::size_t>(plan.height),
                    kButtonFaceRgb);
  for (int y = 0; y < height; ++y) {
    const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint32_t* out = result.rgb.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(plan.width);
    for (int x = 0; x < width; ++x, in += channels) {
      const std::uint32_t a = alpha ? in[3] : 255;
      out[x] = OverButtonFace(a << 24 | static_cast<std::uint32_t>(in[0]) << 16 |
                              static_cast<std::uint32_t>(in[1]) << 8 | in[2]);
    }
  }
  result.status = DecodeStatus::Ok;
  result.width = plan.width;
  result.height = plan.height;
  return result;
}

}  // namespace

std::uint32_t OverButtonFace(std::uint32_t argb) {
  const std::uint32_t a = argb >> 24;
  if (a == 255) return argb & 0xFFFFFF;
  std::uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const std::uint32_t c = (argb >> shift) & 0xff, face = (kButtonFaceRgb >> shift) & 0xff;
    out |= ((c * a + face * (255 - a) + 127) / 255) << shift;
  }
  return out;
}

PicturePixels DecodePictureFile(const std::string& path) {
  // Opened by the path's own bytes: a character folder's name need not be UTF-8 (the code page
  // 932 names of packs from Japanese Windows).
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!fd.ok() || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return Decode(FileSource(fd.get(), static_cast<std::uint64_t>(status.st_size)));
}

PicturePixels DecodePictureBytes(const std::uint8_t* data, std::size_t size) {
  return Decode(MemorySource(data, size));
}

}  // namespace wisplet::host
