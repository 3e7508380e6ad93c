// The start-up settings of the desktop backends and the drawing scale they choose.
#include "core/desktop_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program_fixture.h"

namespace wisplet {
namespace {

// The DPI is divided by 96 and rounded, then kept within 1 to 4. 144 / 96 = 1.5 goes up to 2 while
// 143.9 stays at 1; 960 would be 10 and gives 4; zero and negative values give 1.
TEST(DrawingScale, NearestWholeMultipleOf96DpiWithHalvesUp) {
  struct Case {
    double dpi;
    int scale;
  };
  const std::vector<Case> cases = {
      {96, 1},  {120, 1}, {143, 1}, {143.9, 1}, {144, 2}, {168, 2}, {192, 2}, {239, 2},
      {240, 3}, {288, 3}, {336, 4}, {384, 4},   {480, 4}, {960, 4}, {48, 1},  {1, 1},
      {0, 1},   {-96, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dpi);
    EXPECT_EQ(ScaleForDpi(c.dpi), c.scale);
  }
}

// A forced scale of 0 means that none is set. After trimming, just the single digits 1 to 4 count;
// "02" and "2.0" are ignored like an unknown word, not read as 2.
TEST(DesktopSettings, ReadTrimmedAndComparedExactly) {
  struct Case {
    std::string file;
    bool show;
    int forced;
  };
  const std::vector<Case> cases = {
      {"", false, 0},
      {"[Setting]\r\nFolder=Pip\r\n", false, 0},
      {"[Setting]\r\nFullScreen=Show\r\n", true, 0},
      {"[Setting]\r\nFullScreen=  Show  \r\n", true, 0},
      {"[setting]\r\nfullscreen=Show\r\n", true, 0},  // names match without regard to case
      {"[Setting]\r\nFullScreen=show\r\n", false, 0},  // values match exactly
      {"[Setting]\r\nFullScreen=Shown\r\n", false, 0},
      {"[Setting]\r\nFullScreen=\r\n", false, 0},
      {"[Setting]\r\nScale=2\r\n", false, 2},
      {"[Setting]\r\nScale= 3 \r\n", false, 3},
      {"[Setting]\r\nScale=1\r\n", false, 1},
      {"[Setting]\r\nScale=4\r\n", false, 4},
      {"[Setting]\r\nScale=0\r\n", false, 0},
      {"[Setting]\r\nScale=5\r\n", false, 0},
      {"[Setting]\r\nScale=02\r\n", false, 0},
      {"[Setting]\r\nScale=2.0\r\n", false, 0},
      {"[Setting]\r\nScale=-2\r\n", false, 0},
      {"[Setting]\r\nScale=２\r\n", false, 0},  // a full-width digit is no number here
      {"[Char]\r\nScale=2\r\nFullScreen=Show\r\n", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    testing::TempFolder program;
    // Empty text writes no file, so such a case reads a folder without settings.
    if (!c.file.empty()) testing::WriteFile(program.Fs() / "WISPLET.ini", c.file);
    const DesktopSettings settings = ReadDesktopSettings(program.Path());
    EXPECT_EQ(settings.showOverFullScreen, c.show);
    EXPECT_EQ(settings.forcedScale, c.forced);
  }
}

// Without a forced scale, 192 DPI gives 2. The forced values then go below what the DPI asks for,
// 1 against 2, and above it, 3 against 1.
TEST(DesktopSettings, ForcedScaleWinsOverTheDpi) {
  DesktopSettings settings;
  EXPECT_EQ(ChooseDrawingScale(settings, 192), 2);
  settings.forcedScale = 1;
  EXPECT_EQ(ChooseDrawingScale(settings, 192), 1);
  settings.forcedScale = 3;
  EXPECT_EQ(ChooseDrawingScale(settings, 96), 3);
}

}  // namespace
}  // namespace wisplet
