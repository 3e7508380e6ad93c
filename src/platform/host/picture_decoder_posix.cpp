// Frame pictures through GdkPixbuf's loaders, fed as the program's header rules say
// (picture_feed_posix.h); what they give is composited over the button face.
#include "platform/host/picture_decoder_posix.h"

#include <fcntl.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/host/picture_feed_posix.h"
#include "platform/host/unique_fd_posix.h"

namespace wisplet::host {
namespace {

using platform::DecodeStatus;
using platform::kMaxPicturePixels;
using platform::kMaxPictureSide;

class MemorySource : public PictureSource {
 public:
  MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  void ReadAt(std::uint64_t offset, PictureBytes& out) const override {
    const std::size_t n = offset >= size_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    if (n > 0) std::memcpy(out.data(), data_ + offset, n);
    out.resize(n);
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
};

class FileSource : public PictureSource {
 public:
  FileSource(int fd, std::uint64_t size) : fd_(fd), size_(size) {}
  std::uint64_t Size() const override { return size_; }
  void ReadAt(std::uint64_t offset, PictureBytes& out) const override {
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

// The loader states the size it found before it allocates any pixel; a size other than the
// header's (or beyond the limits) stops it there.
struct SizeCheck {
  int width, height;
  bool refused = false;
};

void OnSizePrepared(GdkPixbufLoader* loader, int width, int height, gpointer data) {
  auto* check = static_cast<SizeCheck*>(data);
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide ||
      static_cast<std::int64_t>(width) * height > kMaxPicturePixels || width > check->width ||
      height > check->height) {
    check->refused = true;
    gdk_pixbuf_loader_set_size(loader, 0, 0);  // the loader's sign to allocate nothing more
  }
}

// One row of 3-byte RGB pixels as 0x00RRGGBB words. Four pixels are twelve bytes: read as
// three words where the machine is little-endian, so that every pixel is not three loads.
void RgbRow(const guchar* in, int width, std::uint32_t* out) {
  int x = 0;
  if constexpr (std::endian::native == std::endian::little) {
    for (; x + 4 <= width; x += 4, in += 12) {
      std::uint32_t a, b, c;  // R0 G0 B0 R1 | G1 B1 R2 G2 | B2 R3 G3 B3, lowest byte first
      std::memcpy(&a, in, 4);
      std::memcpy(&b, in + 4, 4);
      std::memcpy(&c, in + 8, 4);
      out[x] = (a & 0xff) << 16 | (a & 0xff00) | (a >> 16 & 0xff);
      out[x + 1] = (a >> 24) << 16 | (b & 0xff) << 8 | (b >> 8 & 0xff);
      out[x + 2] = (b >> 16 & 0xff) << 16 | (b >> 24) << 8 | (c & 0xff);
      out[x + 3] = (c >> 8 & 0xff) << 16 | (c >> 16 & 0xff) << 8 | (c >> 24);
    }
  }
  for (; x < width; ++x, in += 3)
    out[x] = static_cast<std::uint32_t>(in[0]) << 16 | static_cast<std::uint32_t>(in[1]) << 8 | in[2];
}

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};

// Feeds the planned bytes to a loader of the planned kind; the pixbuf it made, or null.
GdkPixbuf* Load(const PictureSource& source, const PictureFeed& feed, GdkPixbufLoader* loader,
                SizeCheck& check) {
  const auto write = [&](const std::uint8_t* data, std::size_t size) {
    return size == 0 || (!check.refused && gdk_pixbuf_loader_write(loader, data, size, nullptr));
  };
  bool ok = true;
  PictureBytes chunk;
  for (const FeedPiece& piece : feed.pieces) {
    ok = ok && write(piece.bytes.data(), piece.bytes.size());
    for (std::uint64_t at = piece.from; ok && at < piece.to; at += chunk.size()) {
      chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(piece.to - at, 1 << 16)));
      source.ReadAt(at, chunk);
      ok = !chunk.empty() && write(chunk.data(), chunk.size());
    }
  }
  const bool closed = gdk_pixbuf_loader_close(loader, nullptr);
  if (!ok || !closed || check.refused) return nullptr;
  return gdk_pixbuf_loader_get_pixbuf(loader);
}

PicturePixels Decode(const PictureSource& source, std::vector<std::uint32_t> storage = {}) {
  PicturePixels result;
  const PictureFeed feed = PlanPictureFeed(source);
  if (feed.status != DecodeStatus::Ok) {
    result.status = feed.status;
    return result;
  }
  const std::unique_ptr<GdkPixbufLoader, GObjectDeleter<GdkPixbufLoader>> loader(
      gdk_pixbuf_loader_new_with_type(feed.loader, nullptr));
  if (loader == nullptr) return result;
  SizeCheck check{feed.width, feed.height};
  g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(OnSizePrepared), &check);
  GdkPixbuf* pixbuf = Load(source, feed, loader.get(), check);
  if (pixbuf == nullptr || gdk_pixbuf_get_colorspace(pixbuf) != GDK_COLORSPACE_RGB ||
      gdk_pixbuf_get_bits_per_sample(pixbuf) != 8)
    return result;
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (channels != (alpha ? 4 : 3)) return result;
  // The picture at the header's size; a GIF's screen beyond its first image stays transparent.
  const int width = std::min(feed.width, gdk_pixbuf_get_width(pixbuf));
  const int height = std::min(feed.height, gdk_pixbuf_get_height(pixbuf));
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  const std::size_t outWidth = static_cast<std::size_t>(feed.width);
  result.rgb = std::move(storage);
  if (width == feed.width && height == feed.height)
    result.rgb.resize(outWidth * static_cast<std::size_t>(feed.height));
  else
    result.rgb.assign(outWidth * static_cast<std::size_t>(feed.height), kButtonFaceRgb);
  for (int y = 0; y < height; ++y) {
    const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint32_t* out = result.rgb.data() + static_cast<std::size_t>(y) * outWidth;
    if (!alpha) {
      RgbRow(in, width, out);
      continue;
    }
    for (int x = 0; x < width; ++x, in += 4) {
      const std::uint32_t argb = static_cast<std::uint32_t>(in[3]) << 24 |
                                 static_cast<std::uint32_t>(in[0]) << 16 |
                                 static_cast<std::uint32_t>(in[1]) << 8 | in[2];
      out[x] = in[3] == 255 ? argb & 0xFFFFFF : OverButtonFace(argb);
    }
  }
  if (feed.blackAndWhiteArePalette) {
    for (std::uint32_t& c : result.rgb) {
      if (c == 0xFFFFFF || c == 0) c = feed.palette[c == 0xFFFFFF ? 1 : 0];
    }
  }
  result.status = DecodeStatus::Ok;
  result.width = feed.width;
  result.height = feed.height;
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

PicturePixels DecodePictureFile(const std::string& path, std::vector<std::uint32_t> storage) {
  // Opened by the path's own bytes: a character folder's name need not be UTF-8 (the code page
  // 932 names of packs from Japanese Windows).
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat status {};
  if (!fd.ok() || fstat(fd.get(), &status) != 0 || !S_ISREG(status.st_mode)) return {};
  return Decode(FileSource(fd.get(), static_cast<std::uint64_t>(status.st_size)), std::move(storage));
}

PicturePixels DecodePictureBytes(const std::uint8_t* data, std::size_t size) {
  return Decode(MemorySource(data, size));
}

}  // namespace wisplet::host
