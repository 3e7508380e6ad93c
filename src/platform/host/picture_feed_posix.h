// What a frame picture's header allows, and what GdkPixbuf's loader is fed for it: the program
// reads each header itself, so that the signature names the loader, a stated size beyond the
// limits is refused before any pixel is decoded, and the loader sees only what gives the
// program's picture.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace wisplet::host {

using PictureBytes = std::vector<std::uint8_t>;

// The bytes of a picture file, read where they are needed.
class PictureSource {
 public:
  virtual ~PictureSource() = default;
  virtual std::uint64_t Size() const = 0;
  // Up to out.size() bytes from offset; out is cut to what the file holds there.
  virtual void ReadAt(std::uint64_t offset, PictureBytes& out) const = 0;

  PictureBytes Read(std::uint64_t offset, std::size_t size) const {
    PictureBytes out(size);
    ReadAt(offset, out);
    return out;
  }
};

// One piece of what the loader is fed: bytes of the program's own, then the file's bytes from
// from to to.
struct FeedPiece {
  PictureBytes bytes;
  std::uint64_t from = 0, to = 0;
};

struct PictureFeed {
  platform::DecodeStatus status = platform::DecodeStatus::Unreadable;  // Ok: decode
  const char* loader = nullptr;                                        // GdkPixbuf's name
  std::vector<FeedPiece> pieces;
  int width = 0, height = 0;  // the program's picture: a GIF's logical screen
  // A 1-bit ICO's two colours are its palette's, where GdkPixbuf draws black and white.
  bool blackAndWhiteArePalette = false;
  std::uint32_t palette[2] = {0, 0};  // 0x00RRGGBB
};

PictureFeed PlanPictureFeed(const PictureSource& source);

}  // namespace wisplet::host
