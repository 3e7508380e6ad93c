// The soak's growth rule: what the state explains and what one odd sample shows pass; a
// figure that keeps climbing after the warm-up does not.
#include <gtest/gtest.h>

#include <functional>

#include "soak_samples.h"

namespace wisplet::desktopsoak {
namespace {

// Minutes 0 to 20, each sample made by the given change of a steady one.
std::vector<Sample> Samples(const std::function<void(Sample&, int)>& change, int minutes = 20) {
  std::vector<Sample> samples;
  for (int m = 0; m <= minutes; ++m) {
    Sample s;
    s.minute = m;
    s.rssKb = 20000;
    s.windows = 10;
    s.pixmaps = 40;
    s.pixmapBytes = 300000;
    s.characters = 3;
    s.frames = 12;
    s.frameBytes = 248832;
    // Runs last, so a case can add to the steady values or replace them. Untouched, they leave 7
    // windows, 28 pixmaps and 51168 bytes beyond the state.
    change(s, m);
    samples.push_back(s);
  }
  return samples;
}

TEST(SoakGrowth, TellsGrowthFromWhatTheStateExplains) {
  const Noise noise{2048, 0, 0, 0};
  struct Case {
    const char* what;
    std::function<void(Sample&, int)> change;
    const char* grew;  // the figure named, or nullptr for none
  };
  // With minutes 0 to 20 and a warm-up of 5, the windows are minutes 5 to 9 and 16 to 20, with
  // medians at 7 and 18. A steady climb therefore counts 11 times: 90 kB a minute gives 990,
  // inside the 2048 allowed, and 300 gives 3300, beyond it. The single peak at minute 19 is one
  // value of five and leaves the median alone.
  const Case cases[] = {
      {"steady", [](Sample&, int) {}, nullptr},
      {"the warm-up's own growth",
       [](Sample& s, int m) { s.rssKb += m < 5 ? 1000 * m : 5000; }, nullptr},
      {"more characters, more windows",
       [](Sample& s, int m) {
         s.characters = m % 3 == 0 ? 5 : 1;
         s.windows += s.characters - 3;
       },
       nullptr},
      {"another folder's frames",
       [](Sample& s, int m) {
         // Even minutes keep the 12 frames. Odd ones have 32 pixmaps less 4 frames, again 28, and
         // 67552 bytes less 16384, again 51168.
         if (m % 2 == 0) return;
         s.frames = 4;
         s.frameBytes = 16384;
         s.pixmaps -= 8;
         s.pixmapBytes -= 248832 - 16384;
       },
       nullptr},
      {"one high sample at the end", [](Sample& s, int m) { s.rssKb += m == 19 ? 9000 : 0; },
       nullptr},
      {"memory within the noise", [](Sample& s, int m) { s.rssKb += m * 90; }, nullptr},
      {"memory climbing", [](Sample& s, int m) { s.rssKb += m * 300; }, "resident memory"},
      {"a window left behind each minute", [](Sample& s, int m) { s.windows += m; },
       "X windows beyond the characters"},
      {"a pixmap left behind now and then", [](Sample& s, int m) { s.pixmaps += m / 4; },
       "X pixmaps beyond the frames"},
      {"pixmaps growing in size", [](Sample& s, int m) { s.pixmapBytes += m * 4096; },
       "X pixmap bytes beyond the frames"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> problems = GrowthBeyondNoise(Samples(c.change), 5, noise);
    if (c.grew == nullptr) {
      // The message is built only on failure, so front() is not called on an empty list.
      EXPECT_TRUE(problems.empty()) << c.what << ": " << problems.front();
    } else {
      // Exactly one line also shows that the other figures stayed quiet; the assertion stops the
      // test before problems[0] could be read from an empty list.
      ASSERT_EQ(problems.size(), 1u) << c.what;
      // rfind from position 0 matches only at the start, so this asks whether the line begins with
      // the figure's name.
      EXPECT_EQ(problems[0].rfind(c.grew, 0), 0u) << c.what << ": " << problems[0];
    }
  }
}

TEST(SoakGrowth, JudgesNothingOnTooFewSamplesAfterTheWarmup) {
  const auto climbing = [](Sample& s, int m) { s.rssKb += m * 5000; };
  // Minutes 5 to 13 are nine samples, one short; ending at 14 makes ten, just enough.
  EXPECT_FALSE(CanJudgeGrowth(Samples(climbing, 13), 5));
  EXPECT_TRUE(GrowthBeyondNoise(Samples(climbing, 13), 5, Noise{}).empty());
  EXPECT_TRUE(CanJudgeGrowth(Samples(climbing, 14), 5));
  EXPECT_FALSE(GrowthBeyondNoise(Samples(climbing, 14), 5, Noise{}).empty());
}

}  // namespace
}  // namespace wisplet::desktopsoak
