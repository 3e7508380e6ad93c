// What a picture file's header says before any pixel is decoded: its kind and its size, so a
// crafted header cannot make the decoder allocate for billions of pixels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace wisplet::win32 {

enum class PictureKind { Unknown, Bmp, Ico, Gif };

struct PictureHeader {
  PictureKind kind = PictureKind::Unknown;
  int width = 0;   // pixels of the picture as shown: a GIF's logical screen, an ICO's first image
  int height = 0;
  // The largest side any part of the file asks the decoder to allocate (a GIF's first image,
  // an ICO's embedded image), checked against the limit as well.
  int largestSide = 0;
  // A GIF's first image lies at this place on its logical screen.
  int imageLeft = 0, imageTop = 0;
};

// Reads size bytes at offset into out; false when the file ends before.
using ReadAt = std::function<bool(std::uint64_t offset, void* out, std::size_t size)>;

// Kind Unknown when the bytes are no BMP, ICO or GIF the header reader understands.
PictureHeader ReadPictureHeader(const ReadAt& read);

}  // namespace wisplet::win32
