// The motion command, watched at the X server: each mode moves the characters by its own
// rule, 50 ms a tick, from the place and motion state the characters already have; on a
// high-DPI desktop by the same rule, drawn at the scale.
#include <cmath>
#include <functional>
#include <set>
#include <sstream>

#include "e2e_characters.h"
#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

constexpr double kTickMs = 50;

// Where the characters spawn, in the program's pixels: the centre of its screen.
struct Start {
  int x = 0, y = 0;
  int LeftTwips() const { return x * kTwipsPerPixel; }
  int TopTwips() const { return y * kTwipsPerPixel; }
};

// The pixel a twips position lands on: to the nearest, ties to even.
int Pixel(double twips) { return static_cast<int>(std::nearbyint(twips / kTwipsPerPixel)); }

// One change of a window's place: where it went, and how long since the sample before, which
// bounds how many ticks the change can hold (ticks come at least 50 ms apart).
struct Step {
  double ms = 0;
  double gapMs = 0;
  int x = 0, y = 0;
};

// Time the first change may span: the mode is chosen before the watching begins, while the
// menu closes.
constexpr double kBeforeWatching = 3000;

// Changes closer together than this belong to one tick: a tick sets Left and then Top, and
// a sample can fall between the two (Wine sends them to the server one by one).
constexpr double kSameTickMs = 15;

// The changes of window i's place over the samples; the first counts from the start.
std::vector<Step> Steps(const std::vector<Sample>& samples, std::size_t i, int x0, int y0,
                        double firstGapMs) {
  std::vector<Step> steps;
  int x = x0, y = y0;
  double last = -firstGapMs;
  for (const Sample& s : samples) {
    if (!s.places[i]) continue;
    if (s.places[i]->x != x || s.places[i]->y != y) {
      x = s.places[i]->x;
      y = s.places[i]->y;
      if (!steps.empty() && s.ms - steps.back().ms < kSameTickMs) {
        steps.back().x = x;  // the rest of the same tick's move
        steps.back().y = y;
      } else {
        steps.push_back(Step{s.ms, s.ms - last, x, y});
      }
    }
    last = s.ms;
  }
  return steps;
}

int MaxTicks(const Step& step) { return 1 + static_cast<int>(step.gapMs / kTickMs); }

using Check = std::function<void(const std::vector<Sample>&, std::size_t window, Start)>;

// Bouncing from a standstill: 18 twips a tick to the right while the fall grows by 1 twip a
// tick each tick, so after n ticks the character stands at (18 n, n (n + 1) / 2) from its
// start. Each tick moves it at least one pixel to the right, so every tick shows.
void CheckBounce(const std::vector<Sample>& samples, std::size_t window, Start start) {
  const int kStartLeft = start.LeftTwips(), kStartTop = start.TopTwips();
  int n = 0;
  int observed = 0;
  for (const Step& step : Steps(samples, window, start.x, start.y, kBeforeWatching)) {
    int next = n + 1;
    while (next <= n + MaxTicks(step) && Pixel(kStartLeft + 18.0 * next) < step.x) ++next;
    ASSERT_EQ(Pixel(kStartLeft + 18.0 * next), step.x)
        << "at " << step.ms << " ms: x " << step.x << " is no whole number of 18-twip ticks "
        << "within " << MaxTicks(step) << " ticks after tick " << n;
    EXPECT_EQ(Pixel(kStartTop + next * (next + 1) / 2.0), step.y)
        << "at " << step.ms << " ms, tick " << next << ": the fall is not 1, 2, 3 ... twips";
    n = next;
    ++observed;
  }
  EXPECT_GE(observed, 10) << "the character hardly moved";
  EXPECT_GE(Pixel(kStartTop + n * (n + 1) / 2.0) - start.y, 3) << "it did not fall";
}

// Walking: every tick 16 twips right, down, left or up. The twips position is followed as a
// set of candidates consistent with every pixel seen; a change seen within one tick must be
// along one axis, and a change over several ticks may hold one turn.
void CheckStraight(const std::vector<Sample>& samples, std::size_t window, Start start) {
  static constexpr int kDirections[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  std::set<std::pair<int, int>> states = {{start.LeftTwips(), start.TopTwips()}};
  int observed = 0;
  for (const Step& step : Steps(samples, window, start.x, start.y, kBeforeWatching)) {
    const int ticks = MaxTicks(step);
    std::set<std::pair<int, int>> next;
    for (const auto& [x, y] : states)
      for (const auto& d1 : kDirections)
        for (const auto& d2 : kDirections)
          for (int k = 1; k <= ticks; ++k)
            for (int a = ticks > 1 ? 0 : k; a <= k; ++a) {
              const int nx = x + 16 * (a * d1[0] + (k - a) * d2[0]);
              const int ny = y + 16 * (a * d1[1] + (k - a) * d2[1]);
              if (Pixel(nx) == step.x && Pixel(ny) == step.y) next.insert({nx, ny});
            }
    ASSERT_FALSE(next.empty()) << "at " << step.ms << " ms the character went to " << step.x
                               << ", " << step.y << ": no " << ticks
                               << " ticks of 16 twips along the axes lead there";
    states = std::move(next);
    ++observed;
  }
  EXPECT_GE(observed, 10) << "the character hardly moved";
}

// Drifting: at most 49 twips a tick on each axis (a step of 20 to 49 twips times a cosine or
// a sine), which is at most 4 pixels a tick once rounded.
void CheckDrift(const std::vector<Sample>& samples, std::size_t window, Start start) {
  int x = start.x, y = start.y;
  for (const Step& step : Steps(samples, window, start.x, start.y, kBeforeWatching)) {
    const int bound = 49 * MaxTicks(step) / kTwipsPerPixel + 1;
    EXPECT_LE(std::abs(step.x - x), bound) << "at " << step.ms << " ms";
    EXPECT_LE(std::abs(step.y - y), bound) << "at " << step.ms << " ms";
    x = step.x;
    y = step.y;
  }
}

void CheckStill(const std::vector<Sample>& samples, std::size_t window, Start) {
  ASSERT_FALSE(samples.empty());
  for (const Sample& s : samples) {
    ASSERT_TRUE(s.places[window].has_value());
    EXPECT_EQ(*s.places[window], *samples.front().places[window]) << "at " << s.ms << " ms";
  }
}

struct MotionCase {
  const char* name;
  int item;                 // in the 動き submenu
  const char* token;        // what the command stores
  const char* initialMode;  // the mode the characters start in
  Check check;
  int dpi = 0;    // the desktop's, set with xrdb; 0 for none (96)
  int scale = 1;  // the drawing scale that DPI calls for
};

void PrintTo(const MotionCase& c, std::ostream* os) { *os << c.name; }

// The places in the program's pixels, each scale device pixels on the screen: every place a
// character takes is a whole number of them.
std::vector<Sample> InProgramPixels(std::vector<Sample> samples, int scale) {
  int between = 0;
  for (Sample& sample : samples)
    for (std::optional<Place>& p : sample.places) {
      if (!p) continue;
      between += p->x % scale != 0 || p->y % scale != 0;
      *p = Place{p->x / scale, p->y / scale, p->width / scale, p->height / scale};
    }
  EXPECT_EQ(between, 0) << "places between whole program pixels of " << scale;
  return samples;
}

class MotionCommandTest : public DesktopTest, public ::testing::WithParamInterface<MotionCase> {};

TEST_P(MotionCommandTest, MovesTheCharactersByTheChosenMode) {
  const MotionCase& c = GetParam();
  const int s = c.scale;
  if (c.dpi != 0) {
    if (Launch().UnderWine()) GTEST_SKIP() << "under Wine the DPI is the prefix's, not the X resources'";
    SetDesktopDpi(c.dpi);
    SetBadgeSide(16 * s);
  }
  // The program's screen is the device's over the scale; the characters spawn at its centre.
  const Start start{kScreenWidth / s / 2, kScreenHeight / s / 2};
  const int side = 32 * s;
  Folder().AddCharacter("Alpha", AlphaFrames());
  Folder().WriteSettings("Alpha/WISPLET.ini",
                         {{"Char", "Count", "3"}, {"Move", "Mode", c.initialMode}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(3, side, side);
  ASSERT_EQ(characters.size(), 3u);
  std::vector<xcb_window_t> ids;
  for (const TopWindow& w : characters) ids.push_back(w.id);
  if (std::string(c.initialMode) == "静止") {
    // The characters have not left the centre, so the mode starts from a known place.
    for (const std::optional<Place>& p : X().Places(ids)) {
      ASSERT_TRUE(p.has_value());
      ASSERT_EQ(p->x, start.x * s);
      ASSERT_EQ(p->y, start.y * s);
    }
  }

  Choose(menu::Motion(c.item), side, side);
  if (HasFatalFailure()) return;
  const std::vector<Sample> samples = InProgramPixels(Track(ids, milliseconds(1500)), s);
  for (std::size_t i = 0; i < ids.size(); ++i) {
    SCOPED_TRACE("character " + std::to_string(i + 1));
    c.check(samples, i, start);
  }
  if (std::string(c.name) == "drift") {
    // A drifting character may pause, but not all three from the start on.
    int moved = 0;
    for (std::size_t i = 0; i < ids.size(); ++i)
      if (const std::optional<Place>& last = samples.back().places[i];
          last && std::abs(last->x - start.x) + std::abs(last->y - start.y) >= 3)
        ++moved;
    EXPECT_GE(moved, 1) << "no character drifted";
  }
  // Same windows: the command recreates nothing.
  EXPECT_EQ(Characters(side, side).size(), 3u);
  const std::optional<std::string> file = Folder().ReadFile("Alpha/WISPLET.ini");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(SettingValue(*file, "Move", "Mode"), Cp932(c.token));
}

INSTANTIATE_TEST_SUITE_P(
    Modes, MotionCommandTest,
    ::testing::Values(MotionCase{"bounce", 3, "跳ねる", "静止", CheckBounce},
                      MotionCase{"straight", 1, "直線", "静止", CheckStraight},
                      MotionCase{"drift", 2, "浮遊", "静止", CheckDrift},
                      MotionCase{"still", 0, "静止", "直線", CheckStill},
                      // At 192 DPI the same motion, every program pixel 2 device pixels.
                      MotionCase{"straight_192dpi", 1, "直線", "静止", CheckStraight, 192, 2}),
    [](const ::testing::TestParamInfo<MotionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wisplet::e2e
