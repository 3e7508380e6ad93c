// The program's former picture decoder, Qt's image readers behind its header checks, kept for
// the comparison with the decoder that replaced it (pixbuf_decoder_test.cpp).
#include <fcntl.h>

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <utility>

#include "platform/host/unique_fd_posix.h"
#include "platform/host/picture_decoder_posix.h"
#include "qt_picture_reader.h"

namespace wisplet::x11test {
namespace {

using platform::DecodeStatus;
using platform::kMaxPicturePixels;
using platform::kMaxPictureSide;

struct BmpHeader {
  std::int64_t width = 0, height = 0;
  bool truncated = false;  // an uncompressed picture whose rows the file does not hold
};

// The size a BMP header states, read from its first bytes: Qt's reader declines to state a
// size it finds absurd, yet such a file is still one that is too large, not an unreadable one.
// An uncompressed BMP shorter than its rows would decode with rows of whatever memory held,
// so that is told apart as well.
std::optional<BmpHeader> ReadBmpHeader(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return std::nullopt;
  const std::streamoff fileSize = in.tellg();
  in.seekg(0);
  unsigned char h[34] = {};
  if (!in.read(reinterpret_cast<char*>(h), 26) || h[0] != 'B' || h[1] != 'M') return std::nullopt;
  in.read(reinterpret_cast<char*>(h) + 26, 8);
  const bool haveInfo = in.gcount() == 8;
  const auto u16 = [&h](int i) { return static_cast<std::uint32_t>(h[i] | h[i + 1] << 8); };
  const auto u32 = [&h](int i) {
    return static_cast<std::uint32_t>(h[i]) | static_cast<std::uint32_t>(h[i + 1]) << 8 |
           static_cast<std::uint32_t>(h[i + 2]) << 16 | static_cast<std::uint32_t>(h[i + 3]) << 24;
  };
  const std::uint32_t dataOffset = u32(10);
  const std::uint32_t headerSize = u32(14);
  BmpHeader header;
  std::uint32_t bitsPerPixel = 0, compression = 0;
  if (headerSize == 12) {  // the old core header: 16-bit sizes
    header.width = u16(18);
    header.height = u16(20);
    bitsPerPixel = u16(24);
  } else if (headerSize >= 40) {
    // A negative height is a top-down picture of that many rows.
    header.width = std::llabs(static_cast<std::int32_t>(u32(18)));
    header.height = std::llabs(static_cast<std::int32_t>(u32(22)));
    if (!haveInfo) return header;
    bitsPerPixel = u16(28);
    compression = u32(30);
  } else {
    return std::nullopt;
  }
  // BI_RGB and BI_BITFIELDS store every row in full; the run-length kinds do not.
  if ((compression == 0 || compression == 3) && bitsPerPixel > 0 && bitsPerPixel <= 32 &&
      header.width <= kMaxPictureSide && header.height <= kMaxPictureSide) {
    const std::int64_t stride = (header.width * bitsPerPixel + 31) / 32 * 4;
    header.truncated = static_cast<std::int64_t>(dataOffset) + stride * header.height > fileSize;
  }
  return header;
}

// The kind of picture a file holds, by its first bytes, as the window system's picture loader
// tells them: a BMP, an ICO or a GIF, and nothing else (not a PNG named ".bmp").
const char* PictureKind(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  unsigned char m[6] = {};
  if (!in.read(reinterpret_cast<char*>(m), sizeof m)) return nullptr;
  if (m[0] == 'B' && m[1] == 'M') return "bmp";
  if (m[0] == 0 && m[1] == 0 && m[2] == 1 && m[3] == 0) return "ico";
  if (m[0] == 'G' && m[1] == 'I' && m[2] == 'F' && m[3] == '8' && (m[4] == '7' || m[4] == '9') &&
      m[5] == 'a')
    return "gif";
  return nullptr;
}

}  // namespace

host::PicturePixels QtDecodePixels(const std::string& path) {
  host::PicturePixels result;
  if (const auto bmp = ReadBmpHeader(path)) {
    if (bmp->width > kMaxPictureSide || bmp->height > kMaxPictureSide ||
        bmp->width * bmp->height > kMaxPicturePixels) {
      result.status = DecodeStatus::TooLarge;
      return result;
    }
    if (bmp->truncated) return result;
  }
  // The content decides, as the window system's picture loader does, not the file's name.
  const char* kind = PictureKind(path);
  if (kind == nullptr) return result;
  // Opened by the path's own bytes: Qt takes file names as text, and a character folder's
  // name need not be UTF-8 (the code page 932 names of packs from Japanese Windows).
  const host::UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  QFile file;
  if (!fd.ok() || !file.open(fd.get(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
    return result;
  QImageReader reader(&file, QByteArray(kind));
  reader.setAutoDetectImageFormat(false);
  reader.setAutoTransform(false);
  // Qt refuses to allocate more than this for one image, whatever canvas a header declares.
  QImageReader::setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)));
  // The size stated in the header, read before any pixel is decoded.
  const QSize stated = reader.size();
  if (stated.isValid()) {
    if (stated.width() > kMaxPictureSide || stated.height() > kMaxPictureSide ||
        static_cast<std::int64_t>(stated.width()) * stated.height() > kMaxPicturePixels) {
      result.status = DecodeStatus::TooLarge;
      return result;
    }
    if (stated.width() == 0 || stated.height() == 0) return result;
  }
  QImage image;
  if (!reader.read(&image) || image.isNull()) return result;
  if (image.width() > kMaxPictureSide || image.height() > kMaxPictureSide ||
      static_cast<std::int64_t>(image.width()) * image.height() > kMaxPicturePixels) {
    result.status = DecodeStatus::TooLarge;
    return result;
  }
  if (image.width() <= 0 || image.height() <= 0) return result;
  image.convertTo(QImage::Format_ARGB32);

  // At most two copies of the pixels at any moment: the image and its pixels over the face.
  const int w = image.width(), h = image.height();
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(w) * h);
  for (int y = 0; y < h; ++y) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
    for (int x = 0; x < w; ++x) rgb[static_cast<std::size_t>(y) * w + x] = host::OverButtonFace(line[x]);
  }
  result.rgb = std::move(rgb);
  result.status = DecodeStatus::Ok;
  result.width = w;
  result.height = h;
  return result;
}

}  // namespace wisplet::x11test
