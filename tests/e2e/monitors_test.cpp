// Desktops of several monitors: the primary monitor is the program's screen. On a nested server
// of two Xinerama heads (with RandR's single unmarked monitor, and without RandR) and on Xorg's
// dummy driver with RandR monitors defined and removed while the program runs, or defined
// beyond the root.
#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <thread>

#include "e2e_characters.h"
#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

// What the server itself says about its monitors, read over a connection of the test's own.
struct ServerMonitors {
  bool randr = false;
  std::vector<Place> randrMonitors;
  std::vector<bool> primary;
  std::vector<Place> heads;
};

ServerMonitors ReadServerMonitors(const std::string& display) {
  ServerMonitors found;
  xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
  if (xcb_connection_has_error(c)) {
    xcb_disconnect(c);
    return found;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr != nullptr && randr->present) {
    found.randr = true;
    auto version = Own(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
    if (auto m = Own(xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, root, 1), nullptr))) {
      for (auto it = xcb_randr_get_monitors_monitors_iterator(m.get()); it.rem > 0;
           xcb_randr_monitor_info_next(&it)) {
        found.randrMonitors.push_back({it.data->x, it.data->y, it.data->width, it.data->height});
        found.primary.push_back(it.data->primary != 0);
      }
    }
  }
  const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(c, &xcb_xinerama_id);
  if (xinerama != nullptr && xinerama->present) {
    if (auto s = Own(xcb_xinerama_query_screens_reply(c, xcb_xinerama_query_screens(c), nullptr))) {
      const xcb_xinerama_screen_info_t* info = xcb_xinerama_query_screens_screen_info(s.get());
      for (int i = 0; i < xcb_xinerama_query_screens_screen_info_length(s.get()); ++i)
        found.heads.push_back({info[i].x_org, info[i].y_org, info[i].width, info[i].height});
    }
  }
  xcb_disconnect(c);
  return found;
}

// What both kinds of server check: the version dialog opens centred on the primary.
class MonitorsTest : public DesktopTest {
 protected:
  void ExpectDialogCentredOn(const Place& primary) {
    Choose(menu::kVersion, 32, 32);
    if (HasFatalFailure()) return;
    std::vector<TopWindow> dialogs;
    ASSERT_TRUE(WaitUntil([&] { return (dialogs = OtherWindows(32, 32)).size() == 1; },
                          milliseconds(5000)))
        << "no dialog appeared";
    const Place frame = dialogs[0].frame;
    EXPECT_NEAR(frame.x, primary.x + (primary.width - frame.width) / 2.0, 1.0);
    EXPECT_NEAR(frame.y, primary.y + (primary.height - frame.height) / 2.0, 1.0);
    Xdotool({"key", "Return"});
    EXPECT_TRUE(WaitUntil([&] { return OtherWindows(32, 32).empty(); }, milliseconds(3000)));
  }
};

// ---- two Xinerama heads: the primary 800 x 600 on the left, a taller 640 x 700 beside it

constexpr Place kPrimary{0, 0, 800, 600};
constexpr Place kSecond{800, 0, 640, 700};

struct HeadsCase {
  const char* name;
  bool randr;
};

class NestedHeadsTest : public MonitorsTest, public ::testing::WithParamInterface<HeadsCase> {
 protected:
  std::unique_ptr<testsupport::Display> StartDisplay() override {
    return std::make_unique<testsupport::NestedDisplay>(
        std::vector<testsupport::NestedDisplay::Size>{{800, 600}, {640, 700}}, GetParam().randr);
  }
  void SetUp() override {
    if (Launch().UnderWine()) GTEST_SKIP() << "the Windows build's monitors are its own tests'";
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    // The server must show what the case is about, or the case proves nothing.
    const ServerMonitors server = ReadServerMonitors(Server().Name());
    ASSERT_EQ(server.heads, (std::vector<Place>{kPrimary, kSecond}));
    ASSERT_EQ(server.randr, GetParam().randr);
    if (GetParam().randr) {
      ASSERT_EQ(server.randrMonitors.size(), 1u);
      ASSERT_FALSE(server.primary[0]) << "the one monitor is marked primary";
    }
    Folder().AddCharacter("Alpha", AlphaFrames());
  }
  void Start(const char* mode, const char* count = "1") {
    Folder().WriteSettings("Alpha/WISPLET.ini", {{"Char", "Count", count}, {"Move", "Mode", mode}});
    StartProgram();
    ids.clear();
    for (const TopWindow& w : WaitForCharacters(std::stoul(count), 32, 32)) ids.push_back(w.id);
    ASSERT_EQ(ids.size(), std::stoul(count));
  }
  std::vector<xcb_window_t> ids;
};

void PrintTo(const HeadsCase& c, std::ostream* os) { *os << c.name; }

TEST_P(NestedHeadsTest, CentredCharactersAndTheDialogStandInThePrimarysMiddle) {
  Start("静止", "3");
  if (HasFatalFailure()) return;
  // The top-left corner at the primary's centre, not at the root's (720, 350) on the seam.
  for (const std::optional<Place>& p : X().Places(ids)) {
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->x, 400);
    EXPECT_EQ(p->y, 300);
  }
  ASSERT_TRUE(Badge().has_value());
  ExpectDialogCentredOn(kPrimary);
}

TEST_P(NestedHeadsTest, BouncingCharactersLandOnThePrimarysBottom) {
  // From the middle (400, 300) the fall to the floor takes some 90 ticks.
  Start("跳ねる");
  if (HasFatalFailure()) return;
  const std::vector<Sample> samples = Track(ids, milliseconds(6500));
  int lowest = 0;
  for (const Sample& s : samples) {
    if (!s.places[0]) continue;
    lowest = std::max(lowest, s.places[0]->y);
    EXPECT_GE(s.places[0]->x, 0);
    EXPECT_LE(s.places[0]->x, kPrimary.width - 32);
  }
  // The floor is the primary's bottom (no panel here), not the taller monitor's or the root's.
  EXPECT_EQ(lowest, kPrimary.height - 32);
}

// Walking and drifting characters wrap at the primary's edges: they are always on it.
TEST_P(NestedHeadsTest, WalkingAndDriftingCharactersStayOnThePrimary) {
  for (const char* mode : {"直線", "浮遊"}) {
    SCOPED_TRACE(mode);
    Start(mode, "3");
    if (HasFatalFailure()) return;
    const std::vector<Sample> samples = Track(ids, milliseconds(2500));
    int moves = 0;
    for (const Sample& s : samples) {
      for (const std::optional<Place>& p : s.places) {
        ASSERT_TRUE(p.has_value());
        if (p->x != 400 || p->y != 300) ++moves;
        EXPECT_GE(p->x, 0);
        EXPECT_LE(p->x, kPrimary.width - 32);
        EXPECT_GE(p->y, 0);
        EXPECT_LE(p->y, kPrimary.height - 32);
      }
    }
    EXPECT_GT(moves, 0) << "nothing moved";
    Choose(menu::kExit, 32, 32);
    EXPECT_TRUE(WaitProgramExit(milliseconds(3000)).has_value());
  }
}

INSTANTIATE_TEST_SUITE_P(Servers, NestedHeadsTest,
                         ::testing::Values(HeadsCase{"randr_one_monitor", true},
                                           HeadsCase{"xinerama_only", false}),
                         [](const ::testing::TestParamInfo<HeadsCase>& info) {
                           return std::string(info.param.name);
                         });

// ---- RandR monitors on Xorg's dummy driver, none of them marked primary

class RandrMonitorsTest : public MonitorsTest {
 protected:
  std::unique_ptr<testsupport::Display> StartDisplay() override {
    auto display = std::make_unique<testsupport::DummyDisplay>(2048, 1024);
    dummy = display.get();
    return display;
  }
  void SetUp() override {
    if (Launch().UnderWine()) GTEST_SKIP() << "the Windows build's monitors are its own tests'";
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    Folder().AddCharacter("Alpha", AlphaFrames());
  }
  // Defines the monitors, named, and removes others; then checks that the server lists the
  // expected ones, none of them primary.
  void ChangeMonitors(const std::vector<std::pair<std::string, Place>>& monitors,
                      const std::vector<std::string>& remove, const std::vector<Place>& expected) {
    for (const auto& [name, p] : monitors)
      ASSERT_TRUE(dummy->Xrandr({"--setmonitor", name,
                                 std::to_string(p.width) + "/300x" + std::to_string(p.height) +
                                     "/200+" + std::to_string(p.x) + "+" + std::to_string(p.y),
                                 "none"}));
    for (const std::string& name : remove) ASSERT_TRUE(dummy->Xrandr({"--delmonitor", name}));
    const ServerMonitors server = ReadServerMonitors(Server().Name());
    ASSERT_EQ(server.randrMonitors, expected);
    for (bool primary : server.primary) ASSERT_FALSE(primary);
  }
  testsupport::DummyDisplay* dummy = nullptr;
};

TEST_F(RandrMonitorsTest, NoneMarkedTakesTheOneAtTheOriginAndStrandedWindowsComeBack) {
  const Place right{1024, 0, 1024, 768}, left{0, 0, 1024, 1024};
  ChangeMonitors({{"RIGHT", right}, {"LEFT", left}}, {}, {right, left});
  if (HasFatalFailure()) return;
  Folder().WriteSettings("Alpha/WISPLET.ini", {{"Char", "Count", "1"}});
  StartProgram();
  std::vector<TopWindow> found = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(found.size(), 1u);
  // None is marked: the one at the root's origin is the primary, though listed second.
  EXPECT_EQ(found[0].x, 512);
  EXPECT_EQ(found[0].y, 512);
  ASSERT_TRUE(Badge().has_value());

  // The primary goes with the character and the badge on it. The one left becomes the
  // primary; what stood on the one that went and is on none now comes just inside it.
  ChangeMonitors({}, {"LEFT"}, {right});
  if (HasFatalFailure()) return;
  const xcb_window_t character = found[0].id;
  EXPECT_TRUE(WaitUntil(
      [&] {
        const std::optional<Place> p = X().PlaceOf(character);
        return p && p->x == 1024 && p->y == 512;
      },
      milliseconds(1000)))
      << "the character was not brought onto the remaining monitor";
  SetBadgeCorner(1024, 0);
  EXPECT_TRUE(WaitUntil([&] { return Badge().has_value(); }, milliseconds(1000)))
      << "the badge was not brought onto the remaining monitor";
  // The dialog opens in the middle of the new primary, right of the root's origin.
  ExpectDialogCentredOn(right);
  if (HasFatalFailure()) return;

  // A new spawn counts from the new primary: three characters at its centre.
  Choose(menu::Count(1), 32, 32);
  if (HasFatalFailure()) return;
  found = WaitForCharacters(3, 32, 32, milliseconds(3000), found);
  ASSERT_EQ(found.size(), 3u);
  for (const TopWindow& w : found) {
    EXPECT_EQ(w.x, 1024 + 512);
    EXPECT_EQ(w.y, 384);
  }

  // A new monitor at the origin takes the primary's place: the windows stay where they are
  // on the screen.
  ChangeMonitors({{"NEW", {0, 0, 800, 600}}}, {}, {right, {0, 0, 800, 600}});
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(milliseconds(500));
  for (const TopWindow& w : Characters(32, 32)) {
    EXPECT_EQ(w.x, 1024 + 512);
    EXPECT_EQ(w.y, 384);
  }
  EXPECT_TRUE(Badge().has_value());
  // And the dialog opens in its middle.
  ExpectDialogCentredOn({0, 0, 800, 600});
}

TEST_F(RandrMonitorsTest, APrimaryBeyondTheRootIsLeftOut) {
  // RandR takes a monitor anywhere, even one no window on the root can reach.
  const Place beyond{3000, 0, 800, 600}, left{0, 0, 1024, 1024};
  ASSERT_TRUE(dummy->Xrandr({"--setmonitor", "*BEYOND", "800/200x600/150+3000+0", "none"}));
  ASSERT_TRUE(dummy->Xrandr({"--setmonitor", "LEFT", "1024/300x1024/300+0+0", "none"}));
  const ServerMonitors server = ReadServerMonitors(Server().Name());
  ASSERT_EQ(server.randrMonitors, (std::vector<Place>{beyond, left}));
  ASSERT_EQ(server.primary, (std::vector<bool>{true, false}));
  StartProgram();
  const std::vector<TopWindow> found = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(found.size(), 1u);
  // The one at the root's origin stands in for it: the character in its middle, the badge at
  // its corner.
  EXPECT_EQ(found[0].x, 512);
  EXPECT_EQ(found[0].y, 512);
  EXPECT_TRUE(Badge().has_value()) << "no badge at the root's corner";
}

TEST_F(RandrMonitorsTest, ANewFloorCountsFromTheNextTick) {
  const Place tall{0, 0, 1024, 1024}, other{1024, 0, 1024, 1024};
  ChangeMonitors({{"TALL", tall}, {"OTHER", other}}, {}, {tall, other});
  if (HasFatalFailure()) return;
  Folder().WriteSettings("Alpha/WISPLET.ini", {{"Char", "Count", "1"}, {"Move", "Mode", "跳ねる"}});
  StartProgram();
  const std::vector<TopWindow> found = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(found.size(), 1u);
  // Falling from the middle of the tall primary, then a shorter one takes its place: the
  // character is on it or brought onto it, and lands on its bottom from then on.
  std::this_thread::sleep_for(milliseconds(800));
  ChangeMonitors({{"SHORT", {0, 0, 1024, 600}}}, {"TALL"}, {other, {0, 0, 1024, 600}});
  if (HasFatalFailure()) return;
  std::this_thread::sleep_for(milliseconds(150));
  int lowest = 0;
  for (const Sample& s : Track({found[0].id}, milliseconds(5000))) {
    ASSERT_TRUE(s.places[0].has_value());
    EXPECT_LE(s.places[0]->y, 600 - 32) << "at " << s.ms << " ms";
    lowest = std::max(lowest, s.places[0]->y);
  }
  EXPECT_EQ(lowest, 600 - 32) << "it never landed on the new floor";
}

}  // namespace
}  // namespace wisplet::e2e
