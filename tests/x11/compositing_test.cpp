// The characters and the badge where a compositing manager (xcompmgr) draws the screen: drawn in
// the 32-bit visual with alpha, cut to their shapes on the composited screen, made again once
// each time the manager comes or goes, and no dearer in requests than in the 24-bit path.
#include <gtest/gtest.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <xcb/xcbext.h>

#include <QImage>
#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "assets/builtin_pictures.h"
#include "core/desktop_settings.h"
#include "frames/region_builder.h"
#include "frames/region_record.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_platform.h"
#include "test_process.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using namespace std::chrono_literals;
using platform::WindowId;
using platform::WindowKind;

template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

// xcompmgr on the test's display while the object lives, or until Stop.
class Compositor {
 public:
  explicit Compositor(const Probe& probe) : probe_(probe) {
    pid_ = testsupport::Spawn({"xcompmgr"});
    running_ = pid_ > 0 && WaitUntil([this] { return Owner() != 0; }, 5000ms);
  }
  ~Compositor() { Stop(); }
  Compositor(const Compositor&) = delete;
  Compositor& operator=(const Compositor&) = delete;
  bool Running() const { return running_; }
  void Stop() {
    if (pid_ <= 0) return;
    testsupport::Stop(pid_);
    pid_ = -1;
    running_ = false;
  }

 private:
  xcb_window_t Owner() const {
    auto o = Own(xcb_get_selection_owner_reply(
        probe_.Raw(), xcb_get_selection_owner(probe_.Raw(), probe_.Atom("_NET_WM_CM_S0")),
        nullptr));
    return o ? o->owner : 0;
  }
  const Probe& probe_;
  pid_t pid_ = -1;
  bool running_ = false;
};

struct Visual {
  std::uint8_t depth = 0;
  xcb_visualid_t visual = 0;
};
Visual VisualOf(const Probe& probe, xcb_window_t window) {
  auto g = Own(xcb_get_geometry_reply(probe.Raw(), xcb_get_geometry(probe.Raw(), window), nullptr));
  auto a = Own(xcb_get_window_attributes_reply(
      probe.Raw(), xcb_get_window_attributes(probe.Raw(), window), nullptr));
  return {g ? g->depth : std::uint8_t{0}, a ? a->visual : 0};
}

// 8 x 6: a key-coloured (magenta) border around a block of colours with a key-coloured hole,
// as 0x00RRGGBB.
constexpr int kFrameWidth = 8, kFrameHeight = 6;
constexpr std::uint32_t kKey = 0xFF00FF;
std::vector<std::uint32_t> FramePixels() {
  std::vector<std::uint32_t> rgb(kFrameWidth * kFrameHeight, kKey);
  const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF, 0x804020, 0x102030, 0xFFFFFF};
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 7; ++x) rgb[y * kFrameWidth + x] = colours[(x + y) % 6];
  rgb[2 * kFrameWidth + 4] = kKey;
  return rgb;
}

// Another frame of the same size, of another shape: the bottom rows, full width.
std::vector<std::uint32_t> OtherFramePixels() {
  std::vector<std::uint32_t> rgb(kFrameWidth * kFrameHeight, kKey);
  for (int y = 3; y < kFrameHeight; ++y)
    for (int x = 0; x < kFrameWidth; ++x) rgb[y * kFrameWidth + x] = 0x2040E0u + x * 0x10u;
  return rgb;
}

// The frame's shape as the program makes it: its non-key runs, as a region record.
std::vector<std::uint8_t> ShapeRecord(const std::vector<std::uint32_t>& pixels, int width,
                                      int height) {
  const FrameScanResult scan = ScanFrame(pixels.data(), width, height, 64, nullptr);
  RegionRecord<64> record;
  EXPECT_TRUE(WriteRegionRecord(scan, record));
  return {record.Data(), record.Data() + record.RegionDataByteCount()};
}

// A platform window shown, shaped and given its picture, as the program shows a frame.
WindowId ShowFrame(platform::x11::X11Platform& platform, WindowKind kind, int x, int y, int width,
                   int height, const std::shared_ptr<platform::Picture>& picture,
                   const std::vector<std::uint8_t>& record) {
  const WindowId id = platform.CreateWindow(kind);
  platform.MoveWindow(id, x * 15.0, y * 15.0, width * 15.0, height * 15.0);
  platform.ShowWindow(id);
  if (!record.empty()) {
    EXPECT_TRUE(platform.SetWindowRegion(
        id, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
  }
  platform.SetWindowPicture(id, picture);
  platform.SetTopmost(id);
  return id;
}

void Settle(platform::x11::X11Platform& platform) {
  platform.DoEvents();
  platform.Flush();
  platform.Conn().Sync();
}

// The badge's pixels over the button face, as 0x00RRGGBB: its shape is theirs.
std::vector<std::uint32_t> BadgePixels() {
  const assets::BuiltinImage face = assets::ControlFace();
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(face.width) * face.height);
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = platform::x11::OverButtonFace(face.pixels[i]);
  return rgb;
}

// What a picture's pixels, drawn at scale, put on a desktop of pixels `desktop` through a
// compositor: the desktop where the key colour is, the picture's colour elsewhere.
std::vector<std::uint32_t> Composited(const std::vector<std::uint32_t>& rgb, int width,
                                      int height, int scale,
                                      const std::vector<std::uint32_t>& desktop) {
  std::vector<std::uint32_t> out(desktop.size());
  const std::uint32_t key = rgb[0];
  for (int y = 0; y < height * scale; ++y)
    for (int x = 0; x < width * scale; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * width * scale + x;
      const std::uint32_t p = rgb[static_cast<std::size_t>(y / scale) * width + x / scale];
      out[i] = p == key ? desktop[i] : p;
    }
  return out;
}

class CompositingTest : public testing::Test {
 protected:
  std::string WriteFrame(const std::vector<std::uint32_t>& rgb = FramePixels(),
                         const std::string& name = "frame.bmp") {
    QImage image(kFrameWidth, kFrameHeight, QImage::Format_RGB32);
    for (int y = 0; y < kFrameHeight; ++y)
      for (int x = 0; x < kFrameWidth; ++x)
        image.setPixel(x, y, 0xFF000000u | rgb[static_cast<std::size_t>(y) * kFrameWidth + x]);
    const std::string path = folder.File(name);
    EXPECT_TRUE(image.save(QString::fromStdString(path), "BMP"));
    return path;
  }
  static std::vector<std::uint8_t> FrameRecord() {
    return ShapeRecord(FramePixels(), kFrameWidth, kFrameHeight);
  }
  static std::vector<std::uint8_t> BadgeRecord() { return ShapeRecord(BadgePixels(), 16, 16); }

  TempFolder folder;
  Probe probe;
};

class CompositedDrawingTest : public CompositingTest, public testing::WithParamInterface<int> {};

TEST_P(CompositedDrawingTest, DrawsTheCharacterAndTheBadgeInTheArgbVisualCutToTheirShapes) {
  const int scale = GetParam();
  Compositor compositor(probe);
  ASSERT_TRUE(compositor.Running());
  DesktopSettings settings;
  settings.forcedScale = scale;
  platform::x11::X11Platform platform(settings);
  ASSERT_TRUE(platform.Conn().Argb());
  EXPECT_TRUE(platform.Compositing().ManagerRunning());
  EXPECT_FALSE(platform.Compositing().XWayland());
  const platform::DecodedPicture frame = platform.DecodePicture(WriteFrame());
  ASSERT_EQ(frame.status, platform::DecodeStatus::Ok);
  const std::shared_ptr<platform::Picture> badge =
      platform.LoadBuiltinPicture(platform::BuiltinPicture::ControlFace);

  // On the server: transparent (all bits 0, premultiplied) where the key colour is, opaque
  // with the frame's colour elsewhere, every pixel a block of scale x scale.
  const auto* uploaded = dynamic_cast<const platform::x11::X11Picture*>(frame.picture.get());
  ASSERT_NE(uploaded, nullptr);
  EXPECT_EQ(uploaded->Depth(), 32);
  Settle(platform);
  const std::vector<std::uint32_t> rgb = FramePixels();
  const std::vector<std::uint32_t> words =
      probe.Image(uploaded->Pixmap(), 0, 0, kFrameWidth * scale, kFrameHeight * scale);
  ASSERT_EQ(words.size(), rgb.size() * scale * scale);
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::size_t x = i % (kFrameWidth * scale) / scale, y = i / (kFrameWidth * scale) / scale;
    const std::uint32_t p = rgb[y * kFrameWidth + x];
    ASSERT_EQ(words[i], p == kKey ? 0u : 0xFF000000u | p) << "pixel " << x << "," << y;
  }

  // A shaped character, the same frame in a window with no shape at all (the alpha alone cuts
  // it), and the badge.
  struct Shown {
    int x, y, width, height;
    const std::vector<std::uint32_t>* rgb;
    WindowKind kind;
    std::shared_ptr<platform::Picture> picture;
    std::vector<std::uint8_t> record;
  };
  const std::vector<std::uint32_t> badgeRgb = BadgePixels();
  const Shown shown[] = {
      {100, 80, kFrameWidth, kFrameHeight, &rgb, WindowKind::Character, frame.picture, FrameRecord()},
      {120, 80, kFrameWidth, kFrameHeight, &rgb, WindowKind::Character, frame.picture, {}},
      {100, 100, 16, 16, &badgeRgb, WindowKind::ControlHandle, badge, BadgeRecord()},
  };
  // The desktop behind them: one colour, neither the key colour nor one of the badge's.
  constexpr std::uint32_t kDesk = 0x3A6EA5;
  const xcb_window_t desk = xcb_generate_id(probe.Raw());
  xcb_create_window(probe.Raw(), XCB_COPY_FROM_PARENT, desk, probe.Root(), 0, 0, 400, 300, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &kDesk);
  xcb_map_window(probe.Raw(), desk);
  std::vector<std::vector<std::uint32_t>> desktop;
  for (const Shown& s : shown)
    desktop.emplace_back(static_cast<std::size_t>(s.width * s.height * scale * scale), kDesk);
  std::vector<WindowId> ids;
  for (const Shown& s : shown)
    ids.push_back(ShowFrame(platform, s.kind, s.x, s.y, s.width, s.height, s.picture, s.record));
  Settle(platform);
  for (const WindowId id : ids) {
    const Visual v = VisualOf(probe, platform.NativeWindow(id));
    EXPECT_EQ(v.depth, 32);
    EXPECT_EQ(v.visual, platform.Conn().ArgbFormat().visual);
  }
  for (std::size_t i = 0; i < std::size(shown); ++i) {
    SCOPED_TRACE("window " + std::to_string(i));
    const Shown& s = shown[i];
    const std::vector<std::uint32_t> expected =
        Composited(*s.rgb, s.width, s.height, scale, desktop[i]);
    std::vector<std::uint32_t> screen;
    // The compositor paints in its own time.
    RunEventsUntil(platform, [&] {
      screen = probe.ScreenPixels(s.x * scale, s.y * scale, s.width * scale, s.height * scale);
      return screen == expected;
    }, 3000ms);
    ASSERT_EQ(screen.size(), expected.size());
    int wrong = 0;
    for (std::size_t p = 0; p < screen.size(); ++p) wrong += screen[p] != expected[p];
    EXPECT_EQ(wrong, 0);
    // The box's corners show the desktop; the key colour shows nowhere.
    const int w = s.width * scale, h = s.height * scale;
    for (const int corner : {0, w - 1, (h - 1) * w, h * w - 1})
      EXPECT_EQ(screen[static_cast<std::size_t>(corner)], desktop[i][static_cast<std::size_t>(corner)]);
    EXPECT_EQ(std::count(screen.begin(), screen.end(), (*s.rgb)[0]), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, CompositedDrawingTest, testing::Values(1, 2));

// What the server shows of the program's windows, to compare across a switch.
struct Seen {
  Probe::Geometry geometry;
  std::vector<xcb_rectangle_t> shape;
  bool mapped = false;
  std::uint8_t depth = 0;
  bool operator==(const Seen& o) const {
    return geometry.x == o.geometry.x && geometry.y == o.geometry.y &&
           geometry.width == o.geometry.width && geometry.height == o.geometry.height &&
           mapped == o.mapped && shape.size() == o.shape.size() &&
           std::equal(shape.begin(), shape.end(), o.shape.begin(), [](auto& a, auto& b) {
             return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
           });
  }
};

TEST_F(CompositingTest, MakesTheWindowsAgainOnceEachTimeTheCompositorComesOrGoes) {
  platform::x11::X11Platform platform;
  ASSERT_FALSE(platform.Conn().Argb());
  const xcb_window_t foreign = probe.CreateForeignWindow(100, 100, 300, 300);
  const platform::DecodedPicture frame = platform.DecodePicture(WriteFrame());
  ASSERT_EQ(frame.status, platform::DecodeStatus::Ok);
  // Two characters overlapping, the badge, and a character made but not shown yet.
  const WindowId lower = ShowFrame(platform, WindowKind::Character, 150, 150, kFrameWidth,
                                   kFrameHeight, frame.picture, FrameRecord());
  const WindowId upper = ShowFrame(platform, WindowKind::Character, 153, 151, kFrameWidth,
                                   kFrameHeight, frame.picture, FrameRecord());
  const WindowId badge =
      ShowFrame(platform, WindowKind::ControlHandle, 0, 0, 16, 16,
                platform.LoadBuiltinPicture(platform::BuiltinPicture::ControlFace), BadgeRecord());
  const WindowId waiting = platform.CreateWindow(WindowKind::Character);
  platform.MoveWindow(waiting, 300 * 15.0, 300 * 15.0, kFrameWidth * 15.0, kFrameHeight * 15.0);
  platform.SetWindowPicture(waiting, frame.picture);
  Settle(platform);
  const std::vector<WindowId> ids = {lower, upper, badge, waiting};
  const auto look = [&] {
    std::vector<Seen> seen;
    for (const WindowId id : ids) {
      const xcb_window_t w = platform.NativeWindow(id);
      seen.push_back({probe.RootGeometry(w), probe.BoundingShape(w), probe.Mapped(w),
                      VisualOf(probe, w).depth});
    }
    return seen;
  };
  const std::vector<Seen> before = look();
  EXPECT_EQ(before[0].depth, 24);
  EXPECT_FALSE(before[3].mapped);
  const auto* picture = dynamic_cast<const platform::x11::X11Picture*>(frame.picture.get());
  ASSERT_NE(picture, nullptr);
  const std::vector<std::uint32_t> uploaded =
      probe.Image(picture->Pixmap(), 0, 0, kFrameWidth, kFrameHeight);

  const auto stackIndex = [&](xcb_window_t w) {
    const std::vector<xcb_window_t> stack = probe.Stacking();
    return std::find(stack.begin(), stack.end(), w) - stack.begin();
  };
  std::unique_ptr<Compositor> running;
  for (const bool argb : {true, false}) {
    SCOPED_TRACE(argb ? "the compositor came" : "the compositor went");
    std::vector<xcb_window_t> old;
    for (const WindowId id : ids) old.push_back(platform.NativeWindow(id));
    const xcb_pixmap_t oldPixmap = picture->Pixmap();
    if (argb) {
      running = std::make_unique<Compositor>(probe);
      ASSERT_TRUE(running->Running());
    } else {
      running.reset();
    }
    ASSERT_TRUE(RunEventsUntil(platform, [&] { return platform.Conn().Argb() == argb; }));
    std::vector<xcb_window_t> made;
    for (const WindowId id : ids) made.push_back(platform.NativeWindow(id));
    const xcb_pixmap_t madePixmap = picture->Pixmap();
    // Once: nothing is made again while the compositor stays as it is.
    RunEventsFor(platform, 300ms);
    Settle(platform);
    for (std::size_t i = 0; i < ids.size(); ++i) {
      EXPECT_NE(made[i], old[i]);
      EXPECT_EQ(platform.NativeWindow(ids[i]), made[i]);
      // The old window is gone.
      EXPECT_EQ(Own(xcb_get_geometry_reply(probe.Raw(), xcb_get_geometry(probe.Raw(), old[i]),
                                           nullptr)),
                nullptr);
    }
    EXPECT_NE(madePixmap, oldPixmap);
    EXPECT_EQ(picture->Pixmap(), madePixmap);
    EXPECT_EQ(picture->Depth(), argb ? 32 : 24);
    // The same places, shapes and mapped states, in the other visual; the same stacking.
    const std::vector<Seen> after = look();
    for (std::size_t i = 0; i < ids.size(); ++i) {
      SCOPED_TRACE("window " + std::to_string(i));
      EXPECT_TRUE(after[i] == before[i]);
      EXPECT_EQ(after[i].depth, argb ? 32 : 24);
    }
    EXPECT_LT(stackIndex(foreign), stackIndex(made[0]));
    EXPECT_LT(stackIndex(made[0]), stackIndex(made[1]));
    EXPECT_LT(stackIndex(made[1]), stackIndex(made[2]));
  }
  // The window made but not shown comes where it was put when it is shown.
  platform.ShowWindow(waiting);
  Settle(platform);
  EXPECT_EQ(probe.RootGeometry(platform.NativeWindow(waiting)).x, 300);
  EXPECT_TRUE(probe.Mapped(platform.NativeWindow(waiting)));
  // There and back: the picture on the server is the one first uploaded.
  EXPECT_EQ(probe.Image(picture->Pixmap(), 0, 0, kFrameWidth, kFrameHeight), uploaded);
}

// Presses start a drag, as the program's characters do; the timer looks at the window meanwhile.
class DragSink : public platform::EventSink {
 public:
  explicit DragSink(platform::x11::X11Platform& platform) : platform_(platform) {}
  void OnTimer(platform::TimerId) override { duringDrag.push_back(platform_.NativeWindow(window)); }
  void OnMouseDown(WindowId w, int button, int, float, float) override {
    if (button != platform::kButtonLeft || w != window) return;
    platform_.RunMoveLoop(w);
    dragged = true;
  }
  WindowId window = 0;
  std::vector<xcb_window_t> duringDrag;
  bool dragged = false;

 private:
  platform::x11::X11Platform& platform_;
};

TEST_F(CompositingTest, AModalLoopOrADragFinishesBeforeTheWindowsAreMadeAgain) {
  platform::x11::X11Platform platform;
  DragSink sink(platform);
  platform.SetEventSink(&sink);
  Xdotool({"mousemove", "900", "700"});
  const WindowId w = platform.CreateWindow(WindowKind::Character);
  platform.MoveWindow(w, 100 * 15.0, 100 * 15.0, 50 * 15.0, 50 * 15.0);
  platform.ShowWindow(w);
  platform.SetTopmost(w);
  sink.window = w;
  Settle(platform);
  const xcb_window_t first = platform.NativeWindow(w);

  // A menu or a dialog open: the compositor's coming waits for it to close.
  platform.EnterModal();
  Compositor compositor(probe);
  ASSERT_TRUE(compositor.Running());
  RunEventsFor(platform, 400ms);
  EXPECT_EQ(platform.NativeWindow(w), first);
  EXPECT_FALSE(platform.Conn().Argb());
  platform.LeaveModal();
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return platform.Conn().Argb(); }));
  const xcb_window_t second = platform.NativeWindow(w);
  EXPECT_NE(second, first);

  // A drag under way: the compositor's going waits for the button's release, and the window
  // made again stands where the drag left it.
  const platform::TimerId timer = platform.CreateTimer();
  platform.SetTimer(timer, 20, true);
  Later later(platform);
  ASSERT_TRUE(Xdotool({"mousemove", "110", "110", "mousedown", "1"}));
  later.Run(150, [&] { compositor.Stop(); });
  later.Xdotool(600, {"mousemove", "150", "130"});
  later.Xdotool(900, {"mouseup", "1"});
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return sink.dragged; }));
  platform.DestroyTimer(timer);
  ASSERT_FALSE(sink.duringDrag.empty());
  EXPECT_EQ(std::count(sink.duringDrag.begin(), sink.duringDrag.end(), second),
            static_cast<std::ptrdiff_t>(sink.duringDrag.size()));
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return !platform.Conn().Argb(); }));
  Settle(platform);
  const xcb_window_t third = platform.NativeWindow(w);
  EXPECT_NE(third, second);
  EXPECT_EQ(VisualOf(probe, third).depth, 24);
  EXPECT_EQ(probe.RootGeometry(third).x, 140);
  EXPECT_EQ(probe.RootGeometry(third).y, 120);
}

// What a compositor gets of a window: the pixmap the server draws the window into, the whole
// box, shape or no shape (Composite's NameWindowPixmap, sent by hand: Debian ships no xcb
// header for it).
std::vector<std::uint32_t> WindowBox(const Probe& probe, xcb_window_t window, int width,
                                     int height) {
  static xcb_extension_t composite = {"Composite", 0};
  const xcb_pixmap_t pixmap = xcb_generate_id(probe.Raw());
  struct {
    std::uint8_t major, minor;
    std::uint16_t length;
    std::uint32_t window, pixmap;
  } request = {0, 0, 0, window, pixmap};
  iovec parts[4] = {};
  parts[2].iov_base = &request;
  parts[2].iov_len = sizeof request;
  xcb_protocol_request_t kind = {2, &composite, 6, 1};  // NameWindowPixmap
  xcb_discard_reply(probe.Raw(), xcb_send_request(probe.Raw(), 0, parts + 2, &kind));
  std::vector<std::uint32_t> box = probe.Image(pixmap, 0, 0, width, height);
  xcb_free_pixmap(probe.Raw(), pixmap);
  return box;
}

TEST_F(CompositingTest, TheWholeBoxOfAWindowIsTransparentOutsideItsShape) {
  Compositor compositor(probe);
  ASSERT_TRUE(compositor.Running());
  platform::x11::X11Platform platform;
  ASSERT_TRUE(platform.Conn().Argb());
  // Two frames of one size and of shapes that overlap in part, shown in turn: every pixel of
  // the box is the frame's, or transparent where its key colour is, whatever showed before.
  const std::vector<std::uint32_t> rgb[] = {FramePixels(), OtherFramePixels()};
  const platform::DecodedPicture frames[] = {platform.DecodePicture(WriteFrame(rgb[0], "a.bmp")),
                                             platform.DecodePicture(WriteFrame(rgb[1], "b.bmp"))};
  ASSERT_EQ(frames[0].status, platform::DecodeStatus::Ok);
  ASSERT_EQ(frames[1].status, platform::DecodeStatus::Ok);
  const std::vector<std::uint8_t> records[] = {ShapeRecord(rgb[0], kFrameWidth, kFrameHeight),
                                               ShapeRecord(rgb[1], kFrameWidth, kFrameHeight)};
  const WindowId w = ShowFrame(platform, WindowKind::Character, 300, 300, kFrameWidth,
                               kFrameHeight, frames[0].picture, records[0]);
  const auto check = [&](int shown, const std::string& when) {
    Settle(platform);
    std::vector<std::uint32_t> expected(rgb[shown].size());
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] = rgb[shown][i] == kKey ? 0 : 0xFF000000u | rgb[shown][i];
    EXPECT_EQ(WindowBox(probe, platform.NativeWindow(w), kFrameWidth, kFrameHeight), expected)
        << when;
  };
  check(0, "shown");
  for (const int step : {1, 0, 1}) {
    platform.SetWindowRegion(w, platform.CreateRegion(records[step].data(),
                                                      static_cast<std::uint32_t>(records[step].size())));
    platform.SetWindowPicture(w, frames[step].picture);
    check(step, "frame step to " + std::to_string(step));
  }
  // Mapped again, as after standing aside: the server fills a new box with the screen
  // beneath, which must not show.
  xcb_unmap_window(platform.Conn().Raw(), platform.NativeWindow(w));
  platform.ShowWindow(w);
  check(1, "mapped again");
}

TEST_F(CompositingTest, AFrameStepAndAMoveSendTheSameRequestsInBothVisuals) {
  platform::x11::X11Platform platform;
  const platform::DecodedPicture frame = platform.DecodePicture(WriteFrame());
  ASSERT_EQ(frame.status, platform::DecodeStatus::Ok);
  const std::shared_ptr<platform::Picture> badge =
      platform.LoadBuiltinPicture(platform::BuiltinPicture::ControlFace);
  const std::vector<std::uint8_t> shapes[] = {FrameRecord(), BadgeRecord()};
  const std::shared_ptr<platform::Picture> pictures[] = {frame.picture, badge};
  const WindowId w = ShowFrame(platform, WindowKind::Character, 200, 200, 16, 16, badge, shapes[1]);
  int step = 0;
  // The requests the backend sent for what `what` did: the sequence numbers between two no-ops.
  const auto requests = [&](const std::function<void()>& what) {
    xcb_connection_t* c = platform.Conn().Raw();
    platform.Flush();
    const unsigned before = xcb_no_operation(c).sequence;
    what();
    platform.Flush();
    return xcb_no_operation(c).sequence - before - 1;
  };
  const auto frameStep = [&] {
    const std::vector<std::uint8_t>& record = shapes[step % 2];
    ASSERT_TRUE(platform.SetWindowRegion(
        w, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
    platform.SetWindowPicture(w, pictures[step % 2]);
    ++step;
  };
  const auto move = [&] {
    platform.SetLeft(w, (200 + step) * 15.0);
    platform.SetTop(w, (200 + step) * 15.0);
    ++step;
  };
  const auto measure = [&] {
    // Both shapes are on the server once shown: what follows is a step like every other.
    requests(frameStep);
    requests(frameStep);
    return std::vector<unsigned>{requests(frameStep), requests(frameStep), requests(move)};
  };
  // The shape's mask, the background, the repaint; one ConfigureWindow.
  const std::vector<unsigned> plain = measure();
  EXPECT_EQ(plain, (std::vector<unsigned>{3, 3, 1}));
  Compositor compositor(probe);
  ASSERT_TRUE(compositor.Running());
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return platform.Conn().Argb(); }));
  EXPECT_EQ(measure(), plain);
}

}  // namespace
}  // namespace wisplet::x11test
