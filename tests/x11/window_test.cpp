// The program's windows as the X server holds them: shapes, places in pixels from twips,
// the marks every window carries, and the topmost band.
#include <gtest/gtest.h>
#include <xcb/shape.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "frames/region_record.h"
#include "platform/x11/x11_platform.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using platform::WindowKind;

// A region record: header and rectangles as the program builds them.
std::vector<std::uint8_t> Record(const std::vector<RegionRect>& rects, std::uint32_t dwSize = 32,
                                 std::uint32_t type = 1, int extraCount = 0) {
  std::vector<std::uint8_t> bytes(kRegionHeaderSize + kRegionRectSize * rects.size());
  WriteU32LE(bytes.data(), dwSize);
  WriteU32LE(bytes.data() + 4, type);
  WriteU32LE(bytes.data() + 8, static_cast<std::uint32_t>(rects.size() + extraCount));
  WriteU32LE(bytes.data() + 12, static_cast<std::uint32_t>(kRegionRectSize * rects.size()));
  for (std::size_t i = 0; i < rects.size(); ++i)
    WriteRectLE(bytes.data() + kRegionHeaderSize + kRegionRectSize * i, rects[i]);
  return bytes;
}

std::vector<RegionRect> AsRects(const std::vector<xcb_rectangle_t>& x) {
  std::vector<RegionRect> out;
  for (const xcb_rectangle_t& r : x) out.push_back({r.x, r.y, r.x + r.width, r.y + r.height});
  return out;
}

class WindowTest : public testing::Test {
 protected:
  platform::WindowId Shown(WindowKind kind, double left, double top, double width,
                           double height) {
    const platform::WindowId id = platform.CreateWindow(kind);
    platform.MoveWindow(id, left, top, width, height);
    platform.ShowWindow(id);
    platform.DoEvents();
    platform.Flush();
    return id;
  }
  void Settle() {
    platform.DoEvents();
    platform.Flush();
    // Requests of two connections have no order between them: wait until ours are done.
    platform.Conn().Sync();
  }

  platform::x11::X11Platform platform;
  Probe probe;
};

TEST_F(WindowTest, TakesTheShapeOfItsRegionRecord) {
  // Canonical banded rectangles, as the program builds them from a frame's runs.
  const std::vector<std::vector<RegionRect>> shapes = {
      {{2, 0, 5, 1}, {0, 1, 7, 3}, {1, 3, 3, 4}, {4, 3, 6, 4}},
      {{0, 0, 1, 1}},
      {{3, 2, 60, 40}},
  };
  const platform::WindowId a = Shown(WindowKind::Character, 300, 300, 960, 960);
  const platform::WindowId b = Shown(WindowKind::Character, 1500, 300, 960, 960);
  for (const auto& rects : shapes) {
    // Twice on each window, so that a shape kept from an earlier step is used as well.
    for (platform::WindowId id : {a, b, a}) {
      const std::vector<std::uint8_t> record = Record(rects);
      auto region = platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()));
      ASSERT_NE(region, nullptr);
      ASSERT_TRUE(platform.SetWindowRegion(id, std::move(region)));
      Settle();
      EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(id))), rects);
    }
  }
  // No rectangles: nothing of the window is left.
  const std::vector<std::uint8_t> empty = Record({});
  ASSERT_TRUE(platform.SetWindowRegion(a, platform.CreateRegion(empty.data(), 32)));
  Settle();
  EXPECT_TRUE(probe.BoundingShape(platform.NativeWindow(a)).empty());
}

TEST_F(WindowTest, AShapeAnotherWindowHadIsTakenAlsoOnceThatWindowIsGone) {
  // Characters showing the same frame share its shape on the server; the one that had it first
  // may change it or go away, and the others keep theirs and can still be given it.
  const std::vector<RegionRect> first = {{2, 0, 5, 1}, {0, 1, 7, 3}};
  const std::vector<RegionRect> second = {{0, 0, 3, 3}};
  const auto shape = [&](platform::WindowId id, const std::vector<RegionRect>& rects) {
    const std::vector<std::uint8_t> record = Record(rects);
    ASSERT_TRUE(platform.SetWindowRegion(
        id, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
  };
  const platform::WindowId a = Shown(WindowKind::Character, 300, 300, 960, 960);
  const platform::WindowId b = Shown(WindowKind::Character, 1500, 300, 960, 960);
  shape(a, first);
  shape(b, first);
  shape(a, second);
  Settle();
  EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(a))), second);
  EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(b))), first);

  const platform::WindowId c = Shown(WindowKind::Character, 300, 1500, 960, 960);
  shape(c, second);  // as a has it
  platform.DestroyWindow(a);
  const platform::WindowId d = Shown(WindowKind::Character, 1500, 1500, 960, 960);
  shape(d, second);  // as c, and a before it, had it
  Settle();
  EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(c))), second);
  EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(d))), second);
  platform.DestroyWindow(c);
  shape(b, second);
  Settle();
  EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(b))), second);
}

TEST_F(WindowTest, ARecordRewrittenInPlaceGivesItsNewShape) {
  // A folder switch refills the frame table's records where they stand: the same bytes'
  // address must give the shape the bytes now hold, not one remembered from before.
  const platform::WindowId w = Shown(WindowKind::Character, 300, 300, 960, 960);
  std::vector<std::uint8_t> record = Record({{0, 0, 4, 4}, {8, 0, 12, 4}});
  const std::vector<std::vector<RegionRect>> shapes = {
      {{0, 0, 4, 4}, {8, 0, 12, 4}}, {{1, 1, 9, 9}, {10, 1, 12, 9}}, {{0, 0, 4, 4}, {8, 0, 12, 4}}};
  for (const auto& rects : shapes) {
    const std::vector<std::uint8_t> bytes = Record(rects);
    ASSERT_EQ(bytes.size(), record.size());
    std::copy(bytes.begin(), bytes.end(), record.begin());
    ASSERT_TRUE(platform.SetWindowRegion(
        w, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
    Settle();
    EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(w))), rects);
  }
}

TEST_F(WindowTest, TakesTheUnionOfRectanglesInAnyOrder) {
  struct Case {
    const char* name;
    std::vector<RegionRect> record;
    std::vector<RegionRect> shape;  // as the server bands it
  };
  const std::vector<Case> cases = {
      {"overlapping", {{0, 0, 4, 4}, {2, 2, 6, 6}}, {{0, 0, 4, 2}, {0, 2, 6, 4}, {2, 4, 6, 6}}},
      {"bottom band first", {{0, 5, 3, 6}, {1, 0, 2, 1}}, {{1, 0, 2, 1}, {0, 5, 3, 6}}},
      {"empty and inverted ones add nothing", {{5, 5, 5, 9}, {3, 3, 1, 4}, {0, 0, 2, 2}},
       {{0, 0, 2, 2}}},
      // Too wide for a mask pixmap: the rectangles go as they are.
      {"wider than a mask", {{0, 0, 5000, 1}, {0, 1, 3, 2}}, {{0, 0, 5000, 1}, {0, 1, 3, 2}}},
  };
  const platform::WindowId w = Shown(WindowKind::Character, 0, 0, 90000, 150);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::uint8_t> record = Record(c.record);
    ASSERT_TRUE(platform.SetWindowRegion(
        w, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
    Settle();
    EXPECT_EQ(AsRects(probe.BoundingShape(platform.NativeWindow(w))), c.shape);
  }
}

TEST_F(WindowTest, RefusesBytesThatAreNoRegionData) {
  const RegionRect r{0, 0, 4, 4};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t byteCount;
  };
  const std::vector<Case> cases = {
      {"never filled", std::vector<std::uint8_t>(48, 0), 48},
      {"dwSize 40", Record({r}, 40), 48},
      {"not rectangles", Record({r}, 32, 2), 48},
      {"count beyond the bytes", Record({r}, 32, 1, 1), 48},
      {"shorter than a header", Record({r}), 31},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform.CreateRegion(c.bytes.data(), c.byteCount), nullptr);
  }
  const platform::WindowId w = Shown(WindowKind::Character, 0, 0, 150, 150);
  EXPECT_FALSE(platform.SetWindowRegion(w, nullptr));
}

TEST_F(WindowTest, PlacesInPixelsRoundedToEvenAndReadsBackTwips) {
  struct Case {
    double left, top, width, height;
    int x, y, w, h;
  };
  // At 15 twips a pixel: 22.5 twips is 1.5 pixels (to 2), 37.5 is 2.5 (to 2), 52.5 is 3.5 (4).
  const std::vector<Case> cases = {
      {22.5, 37.5, 967.5, 292.5, 2, 2, 64, 20},
      {52.5, 7.4, 15, 22.4, 4, 0, 1, 1},
      {-22.5, -37.5, 240, 240, -2, -2, 16, 16},
      {7680, 5760, 1920, 1920, 512, 384, 128, 128},
  };
  const platform::WindowId id = platform.CreateWindow(WindowKind::Character);
  platform.ShowWindow(id);
  for (const Case& c : cases) {
    platform.MoveWindow(id, c.left, c.top, c.width, c.height);
    Settle();
    const Probe::Geometry g = probe.RootGeometry(platform.NativeWindow(id));
    EXPECT_EQ(g.x, c.x);
    EXPECT_EQ(g.y, c.y);
    EXPECT_EQ(g.width, c.w);
    EXPECT_EQ(g.height, c.h);
    EXPECT_EQ(platform.Left(id), c.x * 15.0);
    EXPECT_EQ(platform.Top(id), c.y * 15.0);
    EXPECT_EQ(platform.Width(id), c.w * 15.0);
    EXPECT_EQ(platform.Height(id), c.h * 15.0);
  }
  // One coordinate at a time, as the motion tick places a character.
  platform.SetLeft(id, 1507.5);  // 100.5 pixels: to 100
  platform.SetTop(id, 1522.5);   // 101.5 pixels: to 102
  platform.SetWidth(id, 480);
  platform.SetHeight(id, 487.5);  // 32.5: to 32
  Settle();
  const Probe::Geometry g = probe.RootGeometry(platform.NativeWindow(id));
  EXPECT_EQ(g.x, 100);
  EXPECT_EQ(g.y, 102);
  EXPECT_EQ(g.width, 32);
  EXPECT_EQ(g.height, 32);
  EXPECT_EQ(platform.Left(id), 1500.0);
  EXPECT_EQ(platform.Top(id), 1530.0);
}

TEST_F(WindowTest, EveryWindowCarriesTheProgramsClassAndProcess) {
  const platform::WindowId character = Shown(WindowKind::Character, 0, 0, 300, 300);
  const platform::WindowId handle = Shown(WindowKind::ControlHandle, 0, 0, 240, 240);
  for (platform::WindowId id : {character, handle}) {
    const xcb_window_t w = platform.NativeWindow(id);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(probe.Property(w, "WM_CLASS"), std::string("wisplet\0wisplet\0", 16));
    const std::vector<std::uint32_t> pid = probe.Cardinals(w, "_NET_WM_PID");
    ASSERT_EQ(pid.size(), 1u);
    EXPECT_EQ(pid[0], static_cast<std::uint32_t>(getpid()));
    EXPECT_TRUE(probe.Mapped(w));
  }
  // The picture store is never shown and needs no window on the screen.
  const platform::WindowId store = platform.CreateWindow(WindowKind::Hidden);
  EXPECT_EQ(platform.NativeWindow(store), 0u);
  platform.MoveWindow(store, 1500, 855, 525, 495);
  EXPECT_EQ(platform.Left(store), 1500.0);
}

std::size_t StackIndex(const std::vector<xcb_window_t>& stack, xcb_window_t w) {
  return static_cast<std::size_t>(std::find(stack.begin(), stack.end(), w) - stack.begin());
}

TEST_F(WindowTest, ACharacterShownBeforeItsFrameIsMappedWithItsShapeAndPicture) {
  // The spawner shows a character and then gives it its shape and first frame: the server maps
  // it once it has both, so that what it paints first is the character, not a box of the face
  // colour, and it paints it once.
  const platform::WindowId id = platform.CreateWindow(WindowKind::Character);
  platform.MoveWindow(id, 150, 150, 600, 600);
  Settle();
  const xcb_window_t xid = platform.NativeWindow(id);
  xcb_connection_t* c = probe.Raw();
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, xid, XCB_CW_EVENT_MASK, &events);
  xcb_shape_select_input(c, xid, 1);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  platform.ShowWindow(id);
  platform.DoEvents();  // a yield between the two, as the spawner's
  const std::vector<RegionRect> rects = {{2, 0, 5, 1}, {0, 1, 7, 3}, {1, 3, 3, 4}};
  const std::vector<std::uint8_t> record = Record(rects);
  ASSERT_TRUE(platform.SetWindowRegion(
      id, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
  platform.SetWindowPicture(id, platform.LoadBuiltinPicture(platform::BuiltinPicture::ControlFace));
  Settle();

  const std::uint8_t shapeNotify = xcb_get_extension_data(c, &xcb_shape_id)->first_event;
  bool shaped = false, mapped = false, shapedWhenMapped = false;
  while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
    const int type = e->response_type & 0x7f;
    if (type == shapeNotify &&
        reinterpret_cast<xcb_shape_notify_event_t*>(e)->shape_kind == XCB_SHAPE_SK_BOUNDING)
      shaped = true;
    if (type == XCB_MAP_NOTIFY && !mapped) {
      mapped = true;
      shapedWhenMapped = shaped;
    }
    std::free(e);
  }
  EXPECT_TRUE(mapped);
  EXPECT_TRUE(shapedWhenMapped) << "mapped before its shape came";
  EXPECT_EQ(AsRects(probe.BoundingShape(xid)), rects);

  // One that never gets a picture is mapped all the same, at the end of the pass.
  const platform::WindowId bare = Shown(WindowKind::Character, 900, 150, 600, 600);
  Settle();
  EXPECT_TRUE(probe.Mapped(platform.NativeWindow(bare)));
}

TEST_F(WindowTest, TopmostCharactersStayAboveOtherWindows) {
  const platform::WindowId first = Shown(WindowKind::Character, 150, 150, 600, 600);
  const platform::WindowId second = Shown(WindowKind::Character, 300, 300, 600, 600);
  const platform::WindowId handle = Shown(WindowKind::ControlHandle, 0, 0, 240, 240);
  EXPECT_FALSE(platform.SetTopmost(platform.CreateWindow(WindowKind::Hidden)));
  ASSERT_TRUE(platform.SetTopmost(first));
  ASSERT_TRUE(platform.SetTopmost(second));
  Settle();
  const xcb_window_t a = platform.NativeWindow(first), b = platform.NativeWindow(second),
                     h = platform.NativeWindow(handle);
  std::vector<xcb_window_t> stack = probe.Stacking();
  EXPECT_LT(StackIndex(stack, h), StackIndex(stack, a));
  EXPECT_LT(StackIndex(stack, a), StackIndex(stack, b));

  // Another program's window, mapped or raised later, goes beneath them again.
  const xcb_window_t other = probe.CreateForeignWindow(0, 0, 200, 200);
  const auto belowOurs = [&] {
    Settle();
    const std::vector<xcb_window_t> s = probe.Stacking();
    return StackIndex(s, other) < StackIndex(s, a) && StackIndex(s, a) < StackIndex(s, b);
  };
  EXPECT_TRUE(RunEventsUntil(platform, belowOurs, std::chrono::milliseconds(2000)));
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(probe.Raw(), other, XCB_CONFIG_WINDOW_STACK_MODE, &above);
  xcb_flush(probe.Raw());
  EXPECT_TRUE(RunEventsUntil(platform, belowOurs, std::chrono::milliseconds(2000)));
  // The handle is an ordinary window: it is not put back on top.
  stack = probe.Stacking();
  EXPECT_LT(StackIndex(stack, h), StackIndex(stack, other));
  xcb_destroy_window(probe.Raw(), other);
  xcb_flush(probe.Raw());
}

TEST_F(WindowTest, AnotherProgramsKeepAboveWindowStaysAboveTheCharacters) {
  const platform::WindowId character = Shown(WindowKind::Character, 1500, 1500, 600, 600);
  ASSERT_TRUE(platform.SetTopmost(character));
  Settle();
  // Another program's window that asks to stay above others, mapped over the character: it
  // shares the band of the topmost windows, and the character is not raised over it, neither
  // at once nor by the slow check.
  const xcb_window_t other = xcb_generate_id(probe.Raw());
  const std::uint32_t black = 0;
  xcb_create_window(probe.Raw(), XCB_COPY_FROM_PARENT, other, probe.Root(), 90, 90, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL,
                    &black);
  const xcb_atom_t keepAbove = probe.Atom("_NET_WM_STATE_ABOVE");
  xcb_change_property(probe.Raw(), XCB_PROP_MODE_REPLACE, other, probe.Atom("_NET_WM_STATE"),
                      XCB_ATOM_ATOM, 32, 1, &keepAbove);
  xcb_map_window(probe.Raw(), other);
  xcb_flush(probe.Raw());
  const xcb_window_t ours = platform.NativeWindow(character);
  bool raised = false;
  RunEventsUntil(
      platform,
      [&] {
        Settle();
        const std::vector<xcb_window_t> stack = probe.Stacking();
        raised = raised || StackIndex(stack, ours) > StackIndex(stack, other);
        return false;
      },
      std::chrono::milliseconds(1600));
  EXPECT_FALSE(raised) << "the character was raised over a keep-above window";
  xcb_destroy_window(probe.Raw(), other);
  xcb_flush(probe.Raw());
}

}  // namespace
}  // namespace wisplet::x11test
