// Shared-memory buffers of the pictures, made once per shape and size they are shown with.
#include "platform/wayland/wayland_picture.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <limits>

#include "platform/wayland/wayland_frame_pixels.h"

namespace wisplet::platform::wayland {
namespace {

// A picture shown in ever new shapes or sizes (never so in the program's own use) keeps at
// most this many buffers.
constexpr std::size_t kMaxShownPerPicture = 16;

}  // namespace

WaylandRegion::WaylandRegion(std::vector<RegionRectPx> rects) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the coordinates
  for (const RegionRectPx& r : rects)
    for (const std::int32_t v : {r.left, r.top, r.right, r.bottom}) {
      h ^= static_cast<std::uint32_t>(v);
      h *= 1099511628211ull;
    }
  data_ = std::make_shared<const Data>(Data{std::move(rects), h});
}

BufferMaker::Mapping BufferMaker::Map(int width, int height, std::uint32_t*& pixels) {
  pixels = nullptr;
  Mapping m;
  const std::int64_t bytes = std::int64_t{width} * scale_ * height * scale_ * 4;
  if (shm_ == nullptr || width <= 0 || height <= 0 || bytes > std::numeric_limits<std::int32_t>::max())
    return m;
  m.fd = memfd_create("wisplet-frame", MFD_CLOEXEC);
  if (m.fd < 0) return m;
  m.bytes = static_cast<std::size_t>(bytes);
  if (ftruncate(m.fd, static_cast<off_t>(bytes)) != 0) {
    close(m.fd);
    m.fd = -1;
    return m;
  }
  m.memory = mmap(nullptr, m.bytes, PROT_READ | PROT_WRITE, MAP_SHARED, m.fd, 0);
  if (m.memory == MAP_FAILED) {
    close(m.fd);
    m.fd = -1;
    m.memory = nullptr;
    return m;
  }
  pixels = static_cast<std::uint32_t*>(m.memory);
  return m;
}

wl_buffer* BufferMaker::Finish(Mapping& m, int width, int height) {
  munmap(m.memory, m.bytes);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, m.fd, static_cast<std::int32_t>(m.bytes));
  const int w = width * scale_, h = height * scale_;
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, w, h, w * 4, WL_SHM_FORMAT_ARGB8888);
  // The buffer keeps the pool's memory; the compositor has its own mapping of it.
  wl_shm_pool_destroy(pool);
  close(m.fd);
  return buffer;
}

WaylandPicture::WaylandPicture(int width, int height, std::vector<std::uint32_t> rgb)
    : width_(std::max(0, width)), height_(std::max(0, height)), rgb_(std::move(rgb)) {
  if (rgb_.size() != static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_)) {
    width_ = height_ = 0;
    rgb_.clear();
  }
  if (rgb_.empty()) return;
  // Where no memory file can be had, the pixels stay in rgb_.
  const int fd = memfd_create("wisplet-picture", MFD_CLOEXEC);
  if (fd < 0) return;
  const auto* bytes = reinterpret_cast<const char*>(rgb_.data());
  const std::size_t size = rgb_.size() * sizeof(std::uint32_t);
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = write(fd, bytes + done, size - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != size) {
    close(fd);
    return;
  }
  pixelsFd_ = fd;
  std::vector<std::uint32_t>().swap(rgb_);
}

WaylandPicture::~WaylandPicture() {
  for (Shown& s : shown_)
    if (s.buffer != nullptr) wl_buffer_destroy(s.buffer);
  if (pixelsFd_ >= 0) close(pixelsFd_);
}

wl_buffer* WaylandPicture::BufferFor(BufferMaker& maker, const WaylandRegion* shape, int width,
                                     int height) {
  const bool whole = shape == nullptr;
  for (const Shown& s : shown_)
    if (s.scale == maker.Scale() && s.width == width && s.height == height &&
        (whole ? !s.shape : s.shape && s.shape->SameAs(*shape)))
      return s.buffer;
  // The output's scale changed: the buffers of the old one are shown no more (a surface that
  // still shows one keeps it until its next frame: the compositor holds the contents it has).
  std::erase_if(shown_, [&](const Shown& s) {
    if (s.scale == maker.Scale()) return false;
    wl_buffer_destroy(s.buffer);
    return true;
  });
  FrameLook look;
  look.width = width;
  look.height = height;
  look.rgb = rgb_.empty() ? nullptr : rgb_.data();
  look.pictureWidth = width_;
  look.pictureHeight = height_;
  look.shape = whole ? nullptr : &shape->Rects();
  // The picture's pixels, mapped from their memory file only while the buffer is filled.
  const std::size_t bytes = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4;
  void* mapped = MAP_FAILED;
  if (pixelsFd_ >= 0) {
    mapped = mmap(nullptr, bytes, PROT_READ, MAP_SHARED, pixelsFd_, 0);
    if (mapped == MAP_FAILED) return nullptr;
    look.rgb = static_cast<const std::uint32_t*>(mapped);
  }
  wl_buffer* buffer = maker.Make(width, height, [&](std::uint32_t* pixels) {
    FillFramePixels(look, maker.Scale(), pixels);
  });
  if (mapped != MAP_FAILED) munmap(mapped, bytes);
  if (buffer == nullptr) return nullptr;
  if (shown_.size() >= kMaxShownPerPicture) {
    // The oldest goes; a surface that still shows it keeps it until its next frame: the
    // compositor holds the contents it has.
    wl_buffer_destroy(shown_.front().buffer);
    shown_.erase(shown_.begin());
  }
  Shown s;
  if (!whole) s.shape = *shape;
  s.scale = maker.Scale();
  s.width = width;
  s.height = height;
  s.buffer = buffer;
  shown_.push_back(std::move(s));
  return buffer;
}

}  // namespace wisplet::platform::wayland
