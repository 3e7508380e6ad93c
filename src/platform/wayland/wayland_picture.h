// Decoded pictures as the wayland backend shows them: the picture's own pixels, and for each
// shape and window size it is shown with, one shared-memory buffer made the first time and
// reused for every later showing (the pixels never change, so no buffer waits for a release).
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/region_data.h"

namespace wisplet::platform::wayland {

// A shape as the program hands it over: its rectangles in program pixels and a hash of them.
// Copies share the rectangles, so that a shape shown again is told the same at a glance.
class WaylandRegion : public Region {
 public:
  explicit WaylandRegion(std::vector<RegionRectPx> rects);
  const std::vector<RegionRectPx>& Rects() const { return data_->rects; }
  std::uint64_t Hash() const { return data_->hash; }
  // The same rectangles: a copy of the same shape, or an equal one.
  bool SameAs(const WaylandRegion& other) const {
    return data_ == other.data_ || (Hash() == other.Hash() && Rects() == other.Rects());
  }

 private:
  struct Data {
    std::vector<RegionRectPx> rects;
    std::uint64_t hash = 0;
  };
  std::shared_ptr<const Data> data_;
};

// Makes shared-memory buffers on the compositor's wl_shm: one memory file and pool per buffer,
// unmapped and closed on our side once filled, so the program keeps no copy of the pixels.
class BufferMaker {
 public:
  BufferMaker(wl_shm* shm, int scale) : shm_(shm), scale_(scale) {}
  int Scale() const { return scale_; }
  // A (width x scale) x (height x scale) ARGB8888 buffer filled by fill(pixels); null when no
  // memory could be had.
  template <typename Fill>
  wl_buffer* Make(int width, int height, Fill&& fill) {
    std::uint32_t* pixels = nullptr;
    Mapping mapping = Map(width, height, pixels);
    if (pixels == nullptr) return nullptr;
    fill(pixels);
    return Finish(mapping, width, height);
  }

 private:
  struct Mapping {
    int fd = -1;
    void* memory = nullptr;
    std::size_t bytes = 0;
  };
  Mapping Map(int width, int height, std::uint32_t*& pixels);
  wl_buffer* Finish(Mapping& mapping, int width, int height);

  wl_shm* shm_;
  int scale_;
};

class WaylandPicture : public Picture {
 public:
  // rgb: row-major 0x00RRGGBB, transparency already composited over the button face.
  WaylandPicture(int width, int height, std::vector<std::uint32_t> rgb);
  ~WaylandPicture() override;
  WaylandPicture(const WaylandPicture&) = delete;
  WaylandPicture& operator=(const WaylandPicture&) = delete;
  int Width() const override { return width_; }
  int Height() const override { return height_; }

  // The buffer that shows this picture in a window of width x height program pixels cut to
  // the shape (null: the whole box), at the maker's scale; made on first use. Null when it
  // cannot be made.
  wl_buffer* BufferFor(BufferMaker& maker, const WaylandRegion* shape, int width, int height);

 private:
  struct Shown {
    std::optional<WaylandRegion> shape;  // none: the whole box
    int scale = 1;
    int width = 0, height = 0;
    wl_buffer* buffer = nullptr;
  };
  int width_, height_;
  // The picture's own pixels wait in a memory file outside the program's heap, mapped only
  // while a buffer is made from them, as the X server holds a picture's pixmap for the x11
  // backend; rgb_ holds them only where no memory file could be had.
  int pixelsFd_ = -1;
  std::vector<std::uint32_t> rgb_;
  std::vector<Shown> shown_;
};

// A picture from 0xAARRGGBB pixels (built-in pictures), composited over the button face.
std::shared_ptr<WaylandPicture> PictureFromArgb(int width, int height, const std::uint32_t* argb);

// The seam to the Linux picture decoder: BMP, ICO and GIF (the first image), with the program's
// pixel values and a picture for this backend.
DecodedPicture DecodeFramePicture(const std::string& path);

}  // namespace wisplet::platform::wayland
