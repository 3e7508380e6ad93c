// Reads the headers of BMP, ICO and GIF files: the kind, the size and the first image's place.
#include "platform/win32/picture_header.h"

#include <algorithm>
#include <cstdlib>

namespace wisplet::win32 {
namespace {

std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t U32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
std::uint32_t U32BigEndian(const std::uint8_t* p) {
  return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
         (static_cast<std::uint32_t>(p[2]) << 8) | static_cast<std::uint32_t>(p[3]);
}

// A signed 32-bit size as a side length; a negative height only means top-down rows.
int Side(std::int32_t value) {
  const std::int64_t magnitude = std::llabs(static_cast<std::int64_t>(value));
  return static_cast<int>(std::min<std::int64_t>(magnitude, 1 << 30));
}
int Side(std::uint32_t value) { return static_cast<int>(std::min<std::uint32_t>(value, 1u << 30)); }

PictureHeader ReadBmp(const ReadAt& read) {
  PictureHeader header;
  std::uint8_t info[26];
  if (!read(0, info, sizeof info)) return header;
  const std::uint32_t infoSize = U32(info + 14);
  if (infoSize == 12) {  // BITMAPCOREHEADER: 16-bit sizes
    header.width = U16(info + 18);
    header.height = U16(info + 20);
  } else if (infoSize >= 40 && infoSize <= 124) {
    header.width = Side(static_cast<std::int32_t>(U32(info + 18)));
    header.height = Side(static_cast<std::int32_t>(U32(info + 22)));
  } else {
    return header;
  }
  header.kind = PictureKind::Bmp;
  header.largestSide = std::max(header.width, header.height);
  return header;
}

PictureHeader ReadIco(const ReadAt& read) {
  PictureHeader header;
  std::uint8_t directory[6 + 16];
  if (!read(0, directory, sizeof directory)) return header;
  if (U16(directory + 4) == 0) return header;  // no image at all
  const std::uint8_t* entry = directory + 6;
  // The directory's sizes are bytes where 0 means 256; the image itself states its own size,
  // which is what a decoder allocates for.
  const int listedWidth = entry[0] == 0 ? 256 : entry[0];
  const int listedHeight = entry[1] == 0 ? 256 : entry[1];
  const std::uint32_t offset = U32(entry + 12);
  std::uint8_t image[24];
  if (!read(offset, image, sizeof image)) return header;
  static constexpr std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (std::equal(kPngSignature, kPngSignature + 8, image)) {
    header.width = Side(U32BigEndian(image + 16));
    header.height = Side(U32BigEndian(image + 20));
  } else if (U32(image) >= 40) {
    // A DIB whose height counts the colour rows and the mask rows together.
    header.width = Side(static_cast<std::int32_t>(U32(image + 4)));
    header.height = Side(static_cast<std::int32_t>(U32(image + 8))) / 2;
  } else {
    return header;
  }
  header.kind = PictureKind::Ico;
  header.largestSide = std::max({header.width, header.height, listedWidth, listedHeight});
  return header;
}

PictureHeader ReadGif(const ReadAt& read) {
  PictureHeader header;
  std::uint8_t screen[13];
  if (!read(0, screen, sizeof screen)) return header;
  header.width = U16(screen + 6);
  header.height = U16(screen + 8);
  std::uint64_t offset = 13;
  if (screen[10] & 0x80) offset += 3u << ((screen[10] & 7) + 1);  // the global colour table
  // Extensions come before the first image; each is a chain of length-prefixed sub-blocks.
  // Every step moves forward by at least one byte, so the walk ends with the file.
  for (;;) {
    std::uint8_t introducer;
    if (!read(offset, &introducer, 1)) return header;
    if (introducer == 0x2C) break;
    if (introducer != 0x21) return header;  // the trailer, or garbage: no image
    offset += 2;
    for (;;) {
      std::uint8_t length;
      if (!read(offset, &length, 1)) return header;
      offset += 1 + length;
      if (length == 0) break;
    }
  }
  std::uint8_t descriptor[10];
  if (!read(offset, descriptor, sizeof descriptor)) return header;
  header.imageLeft = U16(descriptor + 1);
  header.imageTop = U16(descriptor + 3);
  header.kind = PictureKind::Gif;
  header.largestSide = std::max({header.width, header.height, static_cast<int>(U16(descriptor + 5)),
                                 static_cast<int>(U16(descriptor + 7))});
  return header;
}

}  // namespace

PictureHeader ReadPictureHeader(const ReadAt& read) {
  std::uint8_t magic[6];
  if (!read(0, magic, sizeof magic)) return PictureHeader{};
  if (magic[0] == 'B' && magic[1] == 'M') return ReadBmp(read);
  if (magic[0] == 0 && magic[1] == 0 && magic[2] == 1 && magic[3] == 0) return ReadIco(read);
  if (std::equal(magic, magic + 3, "GIF") && magic[3] == '8' && (magic[4] == '7' || magic[4] == '9') &&
      magic[5] == 'a') {
    return ReadGif(read);
  }
  return PictureHeader{};
}

}  // namespace wisplet::win32
