// The yardstick for the desktop benchmark: the least a plain xcb program must do to show the
// benchmark's bouncing characters, with the same kind of requests the x11 backend sends.
//
//   wisplet_x11_reference [options] FOLDER
//     --count N        characters (5)
//     --anim MS        animation step interval (80, the program's "速い")
//     --tick MS        motion tick interval (50)
//     --shape=rects    each step sets the frame's SHAPE rectangles (the default)
//     --shape=mask     each step sets a 1-bit mask pixmap made once per frame, as the backend does
//     --split-move     a move is two ConfigureWindow requests, x then y, as SetLeft + SetTop are
//     --root-events    also listens to the root's substructure, as the backend does
//     --stagger        spreads the characters' steps over the interval, so that each step is a
//                      wake-up and a flush of its own, as with one timer per character window
//     --scale N        draws as the program does at drawing scale N (1): every frame pixel an
//                      N x N block in the pixmaps and the shape rectangles, the characters moving
//                      on a screen of device pixels / N at 15 twips per pixel
//     --argb           windows and pixmaps in the 32-bit visual with alpha, the key colour's
//                      pixels transparent, as the program draws where a compositor runs
//
// The frames are the 24-bit BMP files of FOLDER (those the benchmark draws), sorted by name, at
// most 51; the key colour is each frame's top-left pixel. Each frame is uploaded once as a
// pixmap; an animation step is shape + background pixmap + clear; a motion tick moves every
// character by the program's bounce rules, in twips at 15 twips per pixel. Ends on SIGTERM/SIGINT.
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "reference_shared.h"

namespace wisplet::bench {
namespace {

constexpr double kTwipsPerPixel = 15;
constexpr std::uint32_t kButtonFace = 0xF0F0F0;

struct Options {
  int count = 5;
  int animMs = 80;
  int tickMs = 50;
  bool maskShapes = false;
  bool splitMove = false;
  bool rootEvents = false;
  bool stagger = false;
  bool argb = false;
  int scale = 1;
  std::string folder;
};

struct Frame {
  int width = 0, height = 0;       // device pixels, as drawn
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB, top row first
  std::vector<xcb_rectangle_t> rects;
  xcb_pixmap_t pixmap = 0;
  xcb_pixmap_t mask = 0;
  std::int16_t maskX = 0, maskY = 0;
};

struct Character {
  xcb_window_t xid = 0;
  int frame = 0;
  double nextStepMs = 0;
  float xPos = 0, yPos = 0, xVelocInit = 18, yVeloc = 0;
};

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// A small generator of our own: the benchmark needs varied bounces, not good randomness.
struct Random {
  std::uint64_t state;
  double Next() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<double>(state >> 40) / static_cast<double>(1ull << 24);
  }
};

std::uint32_t Le32(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Uncompressed 24- or 32-bit BMP; false for anything else.
bool ReadBmp(const std::string& path, Frame& frame) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::vector<unsigned char> data;
  unsigned char chunk[65536];
  for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
    data.insert(data.end(), chunk, chunk + n);
  std::fclose(f);
  if (data.size() < 54 || data[0] != 'B' || data[1] != 'M') return false;
  const std::uint32_t offset = Le32(&data[10]);
  const std::int32_t width = static_cast<std::int32_t>(Le32(&data[18]));
  const std::int32_t rawHeight = static_cast<std::int32_t>(Le32(&data[22]));
  const int bits = data[28] | data[29] << 8;
  const std::uint32_t compression = Le32(&data[30]);
  const std::int32_t height = rawHeight < 0 ? -rawHeight : rawHeight;
  if (width <= 0 || width > 4096 || height <= 0 || height > 4096) return false;
  if ((bits != 24 && bits != 32) || (compression != 0 && !(bits == 32 && compression == 3)))
    return false;
  const std::size_t rowBytes = (static_cast<std::size_t>(width) * (bits / 8) + 3) / 4 * 4;
  if (offset > data.size() || data.size() - offset < rowBytes * height) return false;
  frame.width = width;
  frame.height = height;
  frame.rgb.resize(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    const int stored = rawHeight < 0 ? y : height - 1 - y;
    const unsigned char* row = data.data() + offset + rowBytes * stored;
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = row + x * (bits / 8);
      frame.rgb[static_cast<std::size_t>(y) * width + x] = p[2] << 16 | p[1] << 8 | p[0];
    }
  }
  return true;
}

// The frame's outline, before it is scaled.
std::vector<xcb_rectangle_t> ShapeOf(const Frame& frame) {
  return OutlineOf(frame.rgb.data(), frame.width, frame.height);
}

// The frame as drawn at scale: each pixel and each shape rectangle scale times larger.
void ScaleFrame(Frame& frame, int scale) {
  if (scale == 1) return;
  std::vector<std::uint32_t> drawn(frame.rgb.size() * scale * scale);
  const int width = frame.width * scale;
  for (int y = 0; y < frame.height * scale; ++y)
    for (int x = 0; x < width; ++x)
      drawn[static_cast<std::size_t>(y) * width + x] =
          frame.rgb[static_cast<std::size_t>(y / scale) * frame.width + x / scale];
  frame.rgb = std::move(drawn);
  frame.width = width;
  frame.height *= scale;
  for (xcb_rectangle_t& r : frame.rects) {
    r.x = static_cast<std::int16_t>(r.x * scale);
    r.y = static_cast<std::int16_t>(r.y * scale);
    r.width = static_cast<std::uint16_t>(r.width * scale);
    r.height = static_cast<std::uint16_t>(r.height * scale);
  }
}

class Reference {
 public:
  explicit Reference(const Options& options) : o_(options) {}
  ~Reference() {
    if (c_ != nullptr) xcb_disconnect(c_);
  }

  bool Open() {
    c_ = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c_)) return false;
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c_, &xcb_shape_id);
    if (shape == nullptr || !shape->present) return false;
    maxRequestBytes_ = std::size_t{xcb_get_maximum_request_length(c_)} * 4;
    depth_ = screen_->root_depth;
    visual_ = screen_->root_visual;
    if (o_.argb && !FindArgbVisual()) return false;
    if (o_.rootEvents) {
      const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY |
                                   XCB_EVENT_MASK_PROPERTY_CHANGE;
      xcb_change_window_attributes(c_, screen_->root, XCB_CW_EVENT_MASK, &events);
    }
    return true;
  }

  bool LoadFrames() {
    for (const std::string& name : BmpFiles(o_.folder)) {
      Frame frame;
      if (!ReadBmp(o_.folder + "/" + name, frame)) continue;
      frame.rects = ShapeOf(frame);
      ScaleFrame(frame, o_.scale);
      Upload(frame);
      frames_.push_back(std::move(frame));
    }
    return !frames_.empty();
  }

  void Spawn() {
    const double screenW = (screen_->width_in_pixels / o_.scale) * kTwipsPerPixel;
    const double screenH = (screen_->height_in_pixels / o_.scale) * kTwipsPerPixel;
    const Frame& first = frames_[0];
    random_.state = 0x9E3779B97F4A7C15ull ^ static_cast<std::uint64_t>(NowMs() * 1000);
    for (int i = 0; i < o_.count; ++i) {
      Character ch;
      ch.xid = xcb_generate_id(c_);
      const std::uint32_t values[] = {o_.argb ? 0xFF000000u | kButtonFace : kButtonFace, 0, 1,
                                      XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                          XCB_EVENT_MASK_BUTTON_MOTION,
                                      colormap_};
      xcb_create_window(c_, o_.argb ? depth_ : XCB_COPY_FROM_PARENT, ch.xid, screen_->root, 0, 0,
                        1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual_,
                        XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT |
                            XCB_CW_EVENT_MASK | (o_.argb ? XCB_CW_COLORMAP : 0u),
                        values);
      static constexpr char kClass[] = "wisplet_reference\0wisplet_reference";
      xcb_change_property(c_, XCB_PROP_MODE_REPLACE, ch.xid, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
                          8, sizeof kClass, kClass);
      const std::int32_t left = static_cast<std::int32_t>(screenW) / 2;
      const std::int32_t top = static_cast<std::int32_t>(screenH) / 2;
      const std::uint32_t geometry[] = {
          static_cast<std::uint32_t>(Pixels(left) * o_.scale),
          static_cast<std::uint32_t>(Pixels(top) * o_.scale),
          static_cast<std::uint32_t>(first.width), static_cast<std::uint32_t>(first.height)};
      xcb_configure_window(c_, ch.xid,
                           XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                               XCB_CONFIG_WINDOW_HEIGHT,
                           geometry);
      xcb_map_window(c_, ch.xid);
      Show(ch.xid, 0);
      const std::uint32_t above = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(c_, ch.xid, XCB_CONFIG_WINDOW_STACK_MODE, &above);
      ch.frame = 1 % static_cast<int>(frames_.size());
      ch.xPos = static_cast<float>(Pixels(left) * kTwipsPerPixel);
      ch.yPos = static_cast<float>(Pixels(top) * kTwipsPerPixel);
      ch.nextStepMs = NowMs() + o_.animMs;
      if (o_.stagger) ch.nextStepMs += static_cast<double>(o_.animMs) * i / o_.count;
      characters_.push_back(ch);
    }
    xcb_flush(c_);
  }

  int Run() {
    double nextTick = NowMs() + o_.tickMs;
    pollfd fd{xcb_get_file_descriptor(c_), POLLIN, 0};
    while (!gStop) {
      double now = NowMs();
      if (now >= nextTick) {
        MotionTick();
        // The interval counts from the end of a tick, as the program's restarted timer does.
        nextTick = NowMs() + o_.tickMs;
      }
      for (Character& ch : characters_) {
        if (now < ch.nextStepMs) continue;
        Show(ch.xid, ch.frame);
        ch.frame = (ch.frame + 1) % static_cast<int>(frames_.size());
        ch.nextStepMs = NowMs() + o_.animMs;
      }
      xcb_flush(c_);
      if (!DrainEvents()) return 1;
      double next = nextTick;
      for (const Character& ch : characters_) next = std::min(next, ch.nextStepMs);
      now = NowMs();
      const int wait = next > now ? static_cast<int>(std::ceil(next - now)) : 0;
      if (poll(&fd, 1, wait) < 0 && errno != EINTR) return 1;
      if (!DrainEvents()) return 1;
    }
    return 0;
  }

 private:
  // A 32-bit TrueColor visual with 8 bits left for alpha, and a colormap of it.
  bool FindArgbVisual() {
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_); d.rem > 0;
         xcb_depth_next(&d)) {
      if (d.data->depth != 32) continue;
      for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0;
           xcb_visualtype_next(&v)) {
        if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR || v.data->red_mask != 0xff0000 ||
            v.data->green_mask != 0xff00 || v.data->blue_mask != 0xff)
          continue;
        depth_ = 32;
        visual_ = v.data->visual_id;
        colormap_ = xcb_generate_id(c_);
        xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, colormap_, screen_->root, visual_);
        return true;
      }
    }
    return false;
  }

  // Twips to pixels, rounded to the nearest, ties to even, as the backend places windows.
  static std::int32_t Pixels(double twips) {
    return static_cast<std::int32_t>(std::nearbyint(twips / kTwipsPerPixel));
  }

  void Upload(Frame& frame) {
    frame.pixmap = xcb_generate_id(c_);
    // With alpha: the key colour's pixels transparent (0, premultiplied), the others opaque.
    if (o_.argb) {
      const std::uint32_t key = frame.rgb[0];
      for (std::uint32_t& p : frame.rgb) p = p == key ? 0 : 0xFF000000u | p;
    }
    xcb_create_pixmap(c_, depth_, frame.pixmap, screen_->root,
                      static_cast<std::uint16_t>(frame.width),
                      static_cast<std::uint16_t>(frame.height));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    const std::uint32_t noExposures = 0;
    xcb_create_gc(c_, gc, frame.pixmap, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    // A 24-bit TrueColor screen takes 32-bit pixels 0x00RRGGBB, the frame's own layout.
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 4;
    const int band = static_cast<int>(std::max<std::size_t>(1, (maxRequestBytes_ - 64) / rowBytes));
    for (int y = 0; y < frame.height; y += band) {
      const int rows = std::min(band, frame.height - y);
      xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, frame.pixmap, gc,
                    static_cast<std::uint16_t>(frame.width), static_cast<std::uint16_t>(rows), 0,
                    static_cast<std::int16_t>(y), 0, depth_,
                    static_cast<std::uint32_t>(rowBytes * rows),
                    reinterpret_cast<const std::uint8_t*>(frame.rgb.data() +
                                                          static_cast<std::size_t>(y) * frame.width));
    }
    xcb_free_gc(c_, gc);
    if (o_.maskShapes && !frame.rects.empty()) MakeMask(frame);
    std::vector<std::uint32_t>().swap(frame.rgb);
  }

  void MakeMask(Frame& frame) {
    int minX = frame.width, minY = frame.height, maxX = 0, maxY = 0;  // drawn sizes
    for (const xcb_rectangle_t& r : frame.rects) {
      minX = std::min<int>(minX, r.x);
      minY = std::min<int>(minY, r.y);
      maxX = std::max<int>(maxX, r.x + r.width);
      maxY = std::max<int>(maxY, r.y + r.height);
    }
    frame.mask = xcb_generate_id(c_);
    frame.maskX = static_cast<std::int16_t>(minX);
    frame.maskY = static_cast<std::int16_t>(minY);
    xcb_create_pixmap(c_, 1, frame.mask, screen_->root, static_cast<std::uint16_t>(maxX - minX),
                      static_cast<std::uint16_t>(maxY - minY));
    const xcb_gcontext_t gc = xcb_generate_id(c_);
    const std::uint32_t values[] = {0, 0};
    xcb_create_gc(c_, gc, frame.mask, XCB_GC_FOREGROUND | XCB_GC_GRAPHICS_EXPOSURES, values);
    const xcb_rectangle_t whole{0, 0, static_cast<std::uint16_t>(maxX - minX),
                                static_cast<std::uint16_t>(maxY - minY)};
    xcb_poly_fill_rectangle(c_, frame.mask, gc, 1, &whole);
    std::vector<xcb_rectangle_t> moved = frame.rects;
    for (xcb_rectangle_t& r : moved) {
      r.x = static_cast<std::int16_t>(r.x - minX);
      r.y = static_cast<std::int16_t>(r.y - minY);
    }
    const std::uint32_t set = 1;
    xcb_change_gc(c_, gc, XCB_GC_FOREGROUND, &set);
    xcb_poly_fill_rectangle(c_, frame.mask, gc, static_cast<std::uint32_t>(moved.size()),
                            moved.data());
    xcb_free_gc(c_, gc);
  }

  void Show(xcb_window_t window, int index) {
    const Frame& frame = frames_[static_cast<std::size_t>(index)];
    if (frame.mask != 0) {
      xcb_shape_mask(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, window, frame.maskX,
                     frame.maskY, frame.mask);
    } else {
      xcb_shape_rectangles(c_, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_YX_BANDED,
                           window, 0, 0, static_cast<std::uint32_t>(frame.rects.size()),
                           frame.rects.data());
    }
    xcb_change_window_attributes(c_, window, XCB_CW_BACK_PIXMAP, &frame.pixmap);
    xcb_clear_area(c_, 0, window, 0, 0, 0, 0);
  }

  void MotionTick() {
    const double screenW = (screen_->width_in_pixels / o_.scale) * kTwipsPerPixel;
    // Without a window manager the floor line is the screen's bottom.
    const double floorLine = (screen_->height_in_pixels / o_.scale) * kTwipsPerPixel;
    const double w = frames_[0].width / o_.scale * kTwipsPerPixel;
    const double h = frames_[0].height / o_.scale * kTwipsPerPixel;
    for (Character& ch : characters_) {
      ch.yVeloc = static_cast<float>(ch.yVeloc + 1.0);
      ch.xPos = static_cast<float>(static_cast<double>(ch.xPos) + ch.xVelocInit);
      ch.yPos = static_cast<float>(static_cast<double>(ch.yPos) + ch.yVeloc);
      if (ch.yPos + h >= floorLine) {
        ch.xVelocInit = static_cast<float>(std::floor(random_.Next() * 70 - 35));
        ch.yVeloc = static_cast<float>(-std::floor(random_.Next() * 100 + 50));
        ch.yPos = static_cast<float>(floorLine - h);
      }
      if (ch.xPos + w > screenW) {
        ch.xVelocInit = -ch.xVelocInit;
        ch.xPos = static_cast<float>(screenW - w);
      }
      if (ch.xPos < 0) {
        ch.xVelocInit = -ch.xVelocInit;
        ch.xPos = 0;
      }
      const std::uint32_t x = static_cast<std::uint32_t>(Pixels(ch.xPos) * o_.scale);
      const std::uint32_t y = static_cast<std::uint32_t>(Pixels(ch.yPos) * o_.scale);
      if (o_.splitMove) {
        xcb_configure_window(c_, ch.xid, XCB_CONFIG_WINDOW_X, &x);
        xcb_configure_window(c_, ch.xid, XCB_CONFIG_WINDOW_Y, &y);
      } else {
        const std::uint32_t xy[] = {x, y};
        xcb_configure_window(c_, ch.xid, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, xy);
      }
    }
  }

  // Reads and drops whatever the server sent; false when the connection is gone.
  bool DrainEvents() {
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) std::free(e);
    return !xcb_connection_has_error(c_);
  }

  Options o_;
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  std::size_t maxRequestBytes_ = 256 * 1024;
  std::uint8_t depth_ = 24;
  xcb_visualid_t visual_ = 0;
  xcb_colormap_t colormap_ = 0;
  std::vector<Frame> frames_;
  std::vector<Character> characters_;
  Random random_{1};
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--count" && hasValue) o.count = std::atoi(argv[++i]);
    else if (a == "--anim" && hasValue) o.animMs = std::atoi(argv[++i]);
    else if (a == "--tick" && hasValue) o.tickMs = std::atoi(argv[++i]);
    else if (a == "--shape=rects") o.maskShapes = false;
    else if (a == "--shape=mask") o.maskShapes = true;
    else if (a == "--split-move") o.splitMove = true;
    else if (a == "--root-events") o.rootEvents = true;
    else if (a == "--stagger") o.stagger = true;
    else if (a == "--argb") o.argb = true;
    else if (a == "--scale" && hasValue) o.scale = std::atoi(argv[++i]);
    else if (!a.empty() && a[0] != '-' && o.folder.empty()) o.folder = a;
    else return false;
  }
  return !o.folder.empty() && o.count >= 1 && o.count <= 64 && o.animMs >= 1 && o.tickMs >= 1 &&
         o.scale >= 1 && o.scale <= 4;
}

}  // namespace
}  // namespace wisplet::bench

int main(int argc, char** argv) {
  using namespace wisplet::bench;
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--count N] [--anim MS] [--tick MS] [--shape=rects|mask] "
                 "[--split-move] [--root-events] [--stagger] [--argb] [--scale N] FOLDER\n",
                 argv[0]);
    return 2;
  }
  StopOnSignals();
  Reference reference(options);
  if (!reference.Open()) {
    std::fprintf(stderr, "%s: no X display with the SHAPE extension (and, for --argb, a 32-bit visual)\n",
                 argv[0]);
    return 1;
  }
  if (!reference.LoadFrames()) {
    std::fprintf(stderr, "%s: no 24- or 32-bit BMP frame in %s\n", argv[0],
                 options.folder.c_str());
    return 1;
  }
  reference.Spawn();
  return reference.Run();
}
