// The yardstick for the desktop benchmark's start-up figure: the least a plain xcb program must
// do to show the benchmark's first character with every frame ready, timed by the same probe.
//
//   wisplet_startup_reference [--count N] [--slots N] [--put-image] [--shape=rects|mask] FOLDER
//     --count N     characters (5)
//     --slots N     frames of shared memory written ahead of the server (2, as the program)
//     --put-image   sends the rows in PutImage requests instead of shared memory
//     --shape=mask  shapes the windows with a 1-bit mask pixmap of the outline, as the program
//                   does, instead of its rectangles
//
// Decodes the BMP files of FOLDER (sorted by name, at most 51) with GdkPixbuf, scans each frame
// into the banded rectangles of its outline (the key colour is its top-left pixel), uploads it
// as a pixmap through MIT-SHM, and only then makes the N shaped windows, each showing the first
// frame as its background from the moment it is mapped. Class "wisplet_reference". Then waits
// for SIGTERM or SIGINT.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "reference_shared.h"

namespace wisplet::bench {
namespace {

struct Options {
  int count = 5;
  int slots = 2;
  bool putImage = false;
  bool maskShape = false;
  std::string folder;
};

struct Frame {
  int width = 0, height = 0;
  xcb_pixmap_t pixmap = 0;
  std::vector<xcb_rectangle_t> rects;
};

// The phases are kept out of line, so that scripts/startup-trace.sh can time them as it times
// the program's.
#define WISPLET_PHASE [[gnu::noinline]]

// The pixbuf's pixels as 0x00RRGGBB words, the layout of a 24-bit TrueColor screen.
void Words(const GdkPixbuf* pixbuf, std::uint32_t* out) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf);
  const int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < height; ++y) {
    const guchar* in = pixels + static_cast<std::ptrdiff_t>(y) * stride;
    std::uint32_t* row = out + static_cast<std::size_t>(y) * width;
    for (int x = 0; x < width; ++x, in += channels)
      row[x] = static_cast<std::uint32_t>(in[0]) << 16 | static_cast<std::uint32_t>(in[1]) << 8 | in[2];
  }
}

WISPLET_PHASE std::vector<xcb_rectangle_t> ShapeOf(const std::uint32_t* rgb, int width, int height) {
  return OutlineOf(rgb, width, height);
}

class StartupReference {
 public:
  explicit StartupReference(const Options& options) : o_(options) {}
  ~StartupReference() {
    if (memory_ != nullptr) munmap(memory_, slotBytes_ * static_cast<std::size_t>(o_.slots));
    if (c_ != nullptr) xcb_disconnect(c_);
  }

  WISPLET_PHASE bool Open() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return false;
    xcb_prefetch_extension_data(c_, &xcb_shape_id);
    xcb_prefetch_extension_data(c_, &xcb_shm_id);
    xcb_prefetch_maximum_request_length(c_);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c_, &xcb_shape_id);
    // The rows go out as 32-bit words 0x00RRGGBB, least significant byte first.
    return shape != nullptr && shape->present && screen_->root_depth == 24 &&
           xcb_get_setup(c_)->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
  }

  WISPLET_PHASE bool LoadFrames() {
    for (const std::string& name : BmpFiles(o_.folder)) {
      Frame frame;
      const std::uint32_t* rows = Decode(o_.folder + "/" + name, frame);
      if (rows == nullptr) continue;
      frame.rects = ShapeOf(rows, frame.width, frame.height);
      Upload(frame, rows);
      frames_.push_back(std::move(frame));
    }
    return !frames_.empty();
  }

  WISPLET_PHASE void Spawn() {
    const Frame& first = frames_[0];
    const std::int16_t x = static_cast<std::int16_t>(screen_->width_in_pixels / 2);
    const std::int16_t y = static_cast<std::int16_t>(screen_->height_in_pixels / 2);
    static constexpr char kClass[] = "wisplet_reference\0wisplet_reference";
    for (int i = 0; i < o_.count; ++i) {
      const xcb_window_t window = xcb_generate_id(c_);
      const std::uint32_t values[] = {first.pixmap, 0, 1,
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                          XCB_EVENT_MASK_BUTTON_MOTION};
      xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen_->root, x, y,
                        static_cast<std::uint16_t>(first.width),
                        static_cast<std::uint16_t>(first.height), 0,
                        XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual,
                        XCB_CW_BACK_PIXMAP | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                            XCB_CW_EVENT_MASK,
                        values);
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                          8, sizeof kClass, kClass);
      if (o_.maskShape) {
        if (mask_ == 0) mask_ = MaskOf(first);
        xcb_shape_mask(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, 0, 0, mask_);
      } else {
        xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING,
                             XCB_CLIP_ORDERING_YX_BANDED, window, 0, 0,
                             static_cast<std::uint32_t>(first.rects.size()), first.rects.data());
      }
      xcb_map_window(c_, window);
    }
    xcb_flush(c_);
  }

  WISPLET_PHASE int Wait() {
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (!gStop) {
      while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
      if (xcb_connection_has_error(c_)) return 1;
      poll(&fd, 1, 1000);
    }
    return 0;
  }

 private:
  // A segment of o_.slots frames, handed to the server as a file descriptor (MIT-SHM 1.2).
  bool StartShared(std::size_t frameBytes) {
    auto* version = xcb_shm_query_version_reply(c_, xcb_shm_query_version(c_), nullptr);
    const bool fds = version != nullptr &&
                     (version->major_version > 1 ||
                      (version->major_version == 1 && version->minor_version >= 2));
    std::free(version);
    if (!fds) return false;
    slotBytes_ = (frameBytes + 4095) / 4096 * 4096;
    const std::size_t bytes = slotBytes_ * static_cast<std::size_t>(o_.slots);
    const int fd = memfd_create("wisplet-startup-reference", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(bytes)) != 0) return false;
    void* memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) {
      close(fd);
      return false;
    }
    memory_ = static_cast<std::uint8_t*>(memory);
    segment_ = xcb_generate_id(c_);
    xcb_shm_attach_fd(c_, segment_, fd, 1);  // xcb closes the descriptor once sent
    fences_.assign(static_cast<std::size_t>(o_.slots), {});
    fenced_.assign(static_cast<std::size_t>(o_.slots), false);
    return true;
  }

  // The frame's outline as a 1-bit pixmap of its size, sent as one bitmap in the server's
  // layout (rows padded as it says; bytes least significant first, as Open requires).
  xcb_pixmap_t MaskOf(const Frame& frame) {
    const xcb_setup_t* setup = xcb_get_setup(c_);
    const int pad = std::max<int>(8, setup->bitmap_format_scanline_pad);
    const bool lsbBits = setup->bitmap_format_bit_order == XCB_IMAGE_ORDER_LSB_FIRST;
    const std::size_t rowBytes = static_cast<std::size_t>((frame.width + pad - 1) / pad) * (pad / 8);
    std::vector<std::uint8_t> bits(rowBytes * static_cast<std::size_t>(frame.height));
    for (const xcb_rectangle_t& r : frame.rects)
      for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x)
          bits[rowBytes * static_cast<std::size_t>(y) + static_cast<std::size_t>(x / 8)] |=
              static_cast<std::uint8_t>(1u << (lsbBits ? x % 8 : 7 - x % 8));
    const xcb_pixmap_t mask = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 1, mask, screen_->root, static_cast<std::uint16_t>(frame.width),
                      static_cast<std::uint16_t>(frame.height));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    const std::uint32_t values[] = {1, 0, 0};
    xcb_create_gc(c_, gc, mask, XCB_GC_FOREGROUND | XCB_GC_BACKGROUND | XCB_GC_GRAPHICS_EXPOSURES,
                  values);
    xcb_put_image(c_, XCB_IMAGE_FORMAT_XY_BITMAP, mask, gc, static_cast<std::uint16_t>(frame.width),
                  static_cast<std::uint16_t>(frame.height), 0, 0, 0, 1,
                  static_cast<std::uint32_t>(bits.size()), bits.data());
    xcb_free_gc(c_, gc);
    return mask;
  }

  // The file's pixels, written where they go to the server; null where GdkPixbuf cannot read it.
  WISPLET_PHASE const std::uint32_t* Decode(const std::string& path, Frame& frame) {
    GdkPixbuf* pixbuf = gdk_pixbuf_new_from_file(path.c_str(), nullptr);
    if (pixbuf == nullptr) return nullptr;
    frame.width = gdk_pixbuf_get_width(pixbuf);
    frame.height = gdk_pixbuf_get_height(pixbuf);
    std::uint32_t* rows = Room(static_cast<std::size_t>(frame.width) * frame.height * 4);
    Words(pixbuf, rows);
    g_object_unref(pixbuf);
    return rows;
  }

  // Where the next frame's rows are written: a slot of the segment the server has read, or
  // the program's own buffer for PutImage.
  std::uint32_t* Room(std::size_t bytes) {
    if (!o_.putImage && memory_ == nullptr && !shmTried_) {
      shmTried_ = true;
      if (!StartShared(bytes)) o_.putImage = true;
    }
    if (o_.putImage || bytes > slotBytes_) {
      own_.resize(bytes / 4);
      shared_ = false;
      return own_.data();
    }
    shared_ = true;
    return reinterpret_cast<std::uint32_t*>(memory_ + slotBytes_ * static_cast<std::size_t>(slot_));
  }

  WISPLET_PHASE void Upload(Frame& frame, const std::uint32_t* rows) {
    frame.pixmap = xcb_generate_id(c_);
    xcb_create_pixmap(c_, 24, frame.pixmap, screen_->root, static_cast<std::uint16_t>(frame.width),
                      static_cast<std::uint16_t>(frame.height));
    if (gc_ == 0) {
      gc_ = xcb_generate_id(c_);
      const std::uint32_t noExposures = 0;
      xcb_create_gc(c_, gc_, frame.pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    if (shared_) {
      const std::size_t s = static_cast<std::size_t>(slot_);
      xcb_shm_put_image(c_, frame.pixmap, gc_, static_cast<std::uint16_t>(frame.width),
                        static_cast<std::uint16_t>(frame.height), 0, 0,
                        static_cast<std::uint16_t>(frame.width),
                        static_cast<std::uint16_t>(frame.height), 0, 0, 24,
                        XCB_IMAGE_FORMAT_Z_PIXMAP, 0, segment_,
                        static_cast<std::uint32_t>(slotBytes_ * s));
      // Its reply says that the server has read the slot.
      fences_[s] = xcb_get_input_focus(c_);
      fenced_[s] = true;
      xcb_flush(c_);
      // The next frame is written into the next slot once the server has read what it held.
      slot_ = (slot_ + 1) % o_.slots;
      const std::size_t next = static_cast<std::size_t>(slot_);
      if (fenced_[next]) {
        std::free(xcb_get_input_focus_reply(c_, fences_[next], nullptr));
        fenced_[next] = false;
      }
      return;
    }
    const std::size_t maxBytes = std::size_t{xcb_get_maximum_request_length(c_)} * 4;
    const int band = static_cast<int>(std::max<std::size_t>(1, (maxBytes - 64) / rowBytes));
    for (int y = 0; y < frame.height; y += band) {
      const int n = std::min(band, frame.height - y);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, frame.pixmap, gc_,
                    static_cast<std::uint16_t>(frame.width), static_cast<std::uint16_t>(n), 0,
                    static_cast<std::int16_t>(y), 0, 24, static_cast<std::uint32_t>(rowBytes * n),
                    reinterpret_cast<const std::uint8_t*>(rows + static_cast<std::size_t>(y) * frame.width));
    }
  }

  Options o_;
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  xcb_gcontext_t gc_ = 0;
  xcb_pixmap_t mask_ = 0;
  bool shmTried_ = false;
  bool shared_ = false;
  std::uint32_t segment_ = 0;
  std::uint8_t* memory_ = nullptr;
  std::size_t slotBytes_ = 0;
  int slot_ = 0;
  std::vector<xcb_get_input_focus_cookie_t> fences_;
  std::vector<bool> fenced_;
  std::vector<std::uint32_t> own_;
  std::vector<Frame> frames_;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--count" && hasValue) o.count = std::atoi(argv[++i]);
    else if (a == "--slots" && hasValue) o.slots = std::atoi(argv[++i]);
    else if (a == "--put-image") o.putImage = true;
    else if (a == "--shape=mask") o.maskShape = true;
    else if (a == "--shape=rects") o.maskShape = false;
    else if (!a.empty() && a[0] != '-' && o.folder.empty()) o.folder = a;
    else return false;
  }
  return !o.folder.empty() && o.count >= 1 && o.count <= 64 && o.slots >= 1 && o.slots <= 64;
}

}  // namespace
}  // namespace wisplet::bench

int main(int argc, char** argv) {
  using namespace wisplet::bench;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr, "usage: %s [--count N] [--slots N] [--put-image] [--shape=rects|mask] FOLDER\n",
                 argv[0]);
    return 2;
  }
  StopOnSignals();
  StartupReference reference(options);
  if (!reference.Open()) {
    std::fprintf(stderr, "%s: no X display of depth 24 with the SHAPE extension\n", argv[0]);
    return 1;
  }
  if (!reference.LoadFrames()) {
    std::fprintf(stderr, "%s: no frame in %s that GdkPixbuf decodes\n", argv[0],
                 options.folder.c_str());
    return 1;
  }
  reference.Spawn();
  return reference.Wait();
}
