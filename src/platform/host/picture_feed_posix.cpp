// The header rules of BMP, ICO and GIF files, and the bytes each kind's loader is fed: a BMP
// whole, an ICO rewritten to hold only its first image (GdkPixbuf would choose the largest), a
// GIF up to the end of its first image.
#include "platform/host/picture_feed_posix.h"

#include <algorithm>
#include <cstdlib>

namespace wisplet::host {
namespace {

using platform::DecodeStatus;
using platform::kMaxPicturePixels;
using platform::kMaxPictureSide;
using Bytes = PictureBytes;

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
void Put32(Bytes& b, std::size_t i, std::uint64_t v) {
  for (int k = 0; k < 4; ++k) b[i + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
}
// A signed 32-bit size: a negative height only means rows stored top-down.
std::int64_t Magnitude(std::uint32_t v) { return std::llabs(static_cast<std::int32_t>(v)); }
// A colour table's BGR entry as 0x00RRGGBB.
std::uint32_t TableColour(const Bytes& b, std::size_t i) {
  return static_cast<std::uint32_t>(b[i + 2]) << 16 | static_cast<std::uint32_t>(b[i + 1]) << 8 | b[i];
}

bool TooLarge(std::int64_t width, std::int64_t height) {
  return width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels;
}

PictureFeed Refused(DecodeStatus status) {
  PictureFeed feed;
  feed.status = status;
  return feed;
}

PictureFeed Sized(const char* loader, std::int64_t width, std::int64_t height) {
  if (TooLarge(width, height)) return Refused(DecodeStatus::TooLarge);
  if (width <= 0 || height <= 0) return Refused(DecodeStatus::Unreadable);
  PictureFeed feed;
  feed.status = DecodeStatus::Ok;
  feed.loader = loader;
  feed.width = static_cast<int>(width);
  feed.height = static_cast<int>(height);
  return feed;
}

PictureFeed PlanBmp(const PictureSource& source) {
  const Bytes h = source.Read(0, 14 + 40);
  if (h.size() < 26) return Refused(DecodeStatus::Unreadable);
  const std::uint64_t fileSize = source.Size();
  const std::uint32_t dataOffset = U32(h, 10), headerSize = U32(h, 14);
  std::int64_t width = 0, height = 0;
  std::uint32_t bitsPerPixel = 0, compression = 0, coloursUsed = 0;
  bool haveInfo = true;
  if (headerSize == 12) {  // the old core header: 16-bit sizes
    width = U16(h, 18);
    height = U16(h, 20);
    bitsPerPixel = U16(h, 24);
  } else if (headerSize >= 40) {
    width = Magnitude(U32(h, 18));
    height = Magnitude(U32(h, 22));
    haveInfo = h.size() == 14 + 40;
    if (haveInfo) {
      bitsPerPixel = U16(h, 28);
      compression = U32(h, 30);
      coloursUsed = U32(h, 46);
    }
  } else {
    return Refused(DecodeStatus::Unreadable);
  }
  // The stated size decides, even for a file too short to hold the rest of its header.
  PictureFeed feed = Sized("bmp", width, height);
  if (feed.status != DecodeStatus::Ok) return feed;
  // A header or pixel data that would start beyond the file's end: the loader would wait (and
  // allocate) for bytes that never come.
  if (!haveInfo || 14 + std::uint64_t{headerSize} > fileSize || dataOffset > fileSize)
    return Refused(DecodeStatus::Unreadable);
  // BI_RGB and BI_BITFIELDS store every row in full; a file shorter than its rows would show
  // whatever the decoder's memory held there. The run-length kinds say where their rows end.
  if ((compression == 0 || compression == 3) && bitsPerPixel > 0 && bitsPerPixel <= 32) {
    const std::int64_t stride = (width * bitsPerPixel + 31) / 32 * 4;
    if (static_cast<std::int64_t>(dataOffset) + stride * height > static_cast<std::int64_t>(fileSize))
      return Refused(DecodeStatus::Unreadable);
  }
  const std::uint64_t entryBytes = headerSize == 12 ? 3 : 4;
  const std::uint64_t colours =
      bitsPerPixel > 8 ? 0 : coloursUsed != 0 ? coloursUsed : std::uint64_t{1} << bitsPerPixel;
  const std::uint64_t tablesEnd = 14 + std::uint64_t{headerSize} +
                                  (compression == 3 && headerSize == 40 ? 12 : 0) + colours * entryBytes;
  // A colour table the file does not hold: the loader would allocate for it and wait.
  if (tablesEnd > fileSize) return Refused(DecodeStatus::Unreadable);
  // Pixel data said to start inside the headers or the colour table is read from right after
  // them, as a reader that only ever reads forward does; GdkPixbuf would take the overlap for a
  // gap of gigabytes.
  Bytes fileHeader(h.begin(), h.begin() + 14);
  if (dataOffset < tablesEnd) Put32(fileHeader, 10, tablesEnd);
  feed.pieces.push_back({fileHeader, 14, fileSize});
  return feed;
}

// Moves offset past a chain of GIF sub-blocks (each a length byte and that many bytes, ended
// by a zero length). False when the file ends first; lastLength is then where the length byte
// of the cut sub-block stands (or the end of the file, when that byte is missing too).
bool SkipSubBlocks(const PictureSource& source, std::uint64_t& offset, std::uint64_t* lastLength = nullptr) {
  for (;;) {
    const Bytes length = source.Read(offset, 1);
    if (lastLength != nullptr) *lastLength = offset;
    if (length.empty() || offset + 1 + length[0] > source.Size()) return false;
    offset += 1 + length[0];
    if (length[0] == 0) return true;
  }
}

PictureFeed PlanGif(const PictureSource& source) {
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
  // The loader builds the first image at its own size before placing it on the screen; a first
  // image of no pixels is no picture (as the Windows build finds too).
  if (TooLarge(U16(image, 5), U16(image, 7))) return Refused(DecodeStatus::TooLarge);
  if (U16(image, 5) == 0 || U16(image, 7) == 0) return Refused(DecodeStatus::Unreadable);
  PictureFeed feed = Sized("gif", width, height);
  if (feed.status != DecodeStatus::Ok) return feed;
  offset += 10;
  if (image[9] & 0x80) offset += 3u << ((image[9] & 7) + 1);  // the image's colour table
  offset += 1;                                                // the LZW code size
  if (offset > source.Size()) return Refused(DecodeStatus::Unreadable);
  // Only the first image goes to the loader: the frames after it are never shown, and a long
  // animation would be decoded (and kept) whole. An image the file cuts short ends where the
  // file does, with what it holds of its pixels.
  std::uint64_t cut = 0;
  if (SkipSubBlocks(source, offset, &cut)) {
    feed.pieces.push_back({{}, 0, offset});
  } else {
    // The cut sub-block's length becomes what is left of it, and a zero length ends the image.
    feed.pieces.push_back({{}, 0, cut});
    const std::uint64_t left = cut < source.Size() ? source.Size() - cut - 1 : 0;
    if (left > 0) feed.pieces.push_back({{static_cast<std::uint8_t>(left)}, cut + 1, source.Size()});
    feed.pieces.push_back({{0}, 0, 0});
  }
  feed.pieces.push_back({{0x3B}, 0, 0});
  return feed;
}

PictureFeed PlanIco(const PictureSource& source) {
  const Bytes directory = source.Read(0, 6 + 16);
  if (directory.size() < 6 + 16 || U16(directory, 4) == 0) return Refused(DecodeStatus::Unreadable);
  const std::uint32_t resourceBytes = U32(directory, 6 + 8), offset = U32(directory, 6 + 12);
  const Bytes image = source.Read(offset, 40 + 8);
  static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (image.size() >= 24 && std::equal(kPngSignature, kPngSignature + 8, image.begin())) {
    // A PNG stored whole: GdkPixbuf's PNG loader reads it.
    PictureFeed feed = Sized("png", U32BigEndian(image, 16), U32BigEndian(image, 20));
    if (feed.status == DecodeStatus::Ok)
      feed.pieces.push_back({{}, offset, std::min<std::uint64_t>(source.Size(), std::uint64_t{offset} + resourceBytes)});
    return feed;
  }
  if (image.size() < 40 || U32(image, 0) < 40) return Refused(DecodeStatus::Unreadable);
  // The DIB's height counts the colour rows and the mask's rows together.
  const std::int64_t width = Magnitude(U32(image, 4)), height = Magnitude(U32(image, 8)) / 2;
  PictureFeed feed = Sized("ico", width, height);
  if (feed.status != DecodeStatus::Ok) return feed;
  // The first image whole: its header, colours, pixel rows and mask rows; an image the file
  // cuts short would show rows of whatever the loader's memory held.
  const std::uint32_t headerSize = U32(image, 0), bitsPerPixel = U16(image, 14), coloursUsed = U32(image, 32);
  const std::uint64_t colours =
      coloursUsed != 0 ? coloursUsed : bitsPerPixel <= 8 ? std::uint64_t{1} << bitsPerPixel : 0;
  const std::uint64_t rowBytes = static_cast<std::uint64_t>((width * bitsPerPixel + 31) / 32 * 4 + (width + 31) / 32 * 4);
  const std::uint64_t end = std::uint64_t{offset} + headerSize + colours * 4 + rowBytes * static_cast<std::uint64_t>(height);
  if (end > source.Size()) return Refused(DecodeStatus::Unreadable);
  // A directory of that one image, which then starts right after it.
  Bytes single(directory.begin(), directory.end());
  single[4] = 1;
  single[5] = 0;
  Put32(single, 6 + 8, end - offset);
  Put32(single, 6 + 12, single.size());
  feed.pieces.push_back({single, offset, end});
  if (bitsPerPixel == 1) {
    const Bytes table = source.Read(std::uint64_t{offset} + headerSize, 8);
    feed.blackAndWhiteArePalette = true;
    feed.palette[0] = TableColour(table, 0);
    feed.palette[1] = TableColour(table, 4);
  }
  return feed;
}

}  // namespace

// The kind of picture by its first bytes, as the window system's picture loader tells them: a
// BMP, an ICO or a GIF, and nothing else (not a PNG named ".bmp").
PictureFeed PlanPictureFeed(const PictureSource& source) {
  const Bytes m = source.Read(0, 6);
  if (m.size() < 6) return Refused(DecodeStatus::Unreadable);
  if (m[0] == 'B' && m[1] == 'M') return PlanBmp(source);
  if (m[0] == 0 && m[1] == 0 && m[2] == 1 && m[3] == 0) return PlanIco(source);
  if (m[0] == 'G' && m[1] == 'I' && m[2] == 'F' && m[3] == '8' && (m[4] == '7' || m[4] == '9') &&
      m[5] == 'a')
    return PlanGif(source);
  return Refused(DecodeStatus::Unreadable);
}

}  // namespace wisplet::host
