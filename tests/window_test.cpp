// The character window: the animation step's order and frame sequence, shaping failures, the
// drag and presses with other buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "program_fixture.h"

namespace wisplet::testing {
namespace {

class WindowTest : public ProgramTest {
 protected:
  // A folder of n frames of different widths, so the picture shown tells which frame it is.
  void AddFrames(const std::string& folder, int n) {
    std::filesystem::create_directories(dir.Fs() / folder);
    for (int i = 0; i < n; ++i) {
      AddFrame(folder, std::to_string(i) + ".bmp", 8 + i, 8, Picture(8 + i, 8, 2, 2, 6, 6));
    }
  }
  int FrameShown(int view) {
    const auto* picture = static_cast<const fake::FakePicture*>(ViewWindow(view).picture.get());
    if (picture == nullptr) return -1;
    return picture->Width() - 8;
  }
  // Entries of the log from index `from` that mention window id.
  std::vector<std::string> LogFor(platform::WindowId id, std::size_t from = 0) {
    std::vector<std::string> out;
    const std::string suffix = " " + std::to_string(id);
    for (std::size_t i = from; i < fake.Log().size(); ++i) {
      const std::string& e = fake.Log()[i];
      if (e == "yield" || (e.size() > suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0)) {
        out.push_back(e);
      }
    }
    return out;
  }
};

TEST_F(WindowTest, FramesCycleInOrderAndTheFirstStepShowsFrameZeroAgain) {
  struct Case {
    int frames;
    std::vector<int> shown;  // frame shown after each step
    std::vector<int> poi;    // poi after each step
  };
  const Case cases[] = {{1, {0, 0, 0}, {0, 0, 0}}, {3, {0, 1, 2, 0, 1}, {1, 2, 0, 1, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    TempFolder other;
    fake::FakePlatform local;
    local.SetProgramFolder(other.Path());
    for (int i = 0; i < c.frames; ++i) {
      const auto path = other.Fs() / "c" / (std::to_string(i) + ".bmp");
      WriteFile(path, "x");
      local.RegisterPicture(path.string(), 8 + i, 8, Picture(8 + i, 8, 2, 2, 6, 6));
    }
    Program p(local);
    ASSERT_FALSE(local.Run([&] { p.Start(); }));
    frmView& v = *p.gViews[0];
    EXPECT_EQ(static_cast<const fake::FakePicture*>(local.Window(v.hwnd())->picture.get())->Width(), 8);
    for (std::size_t step = 0; step < c.shown.size(); ++step) {
      ASSERT_TRUE(local.RunFor(250));
      const auto* picture = static_cast<const fake::FakePicture*>(local.Window(v.hwnd())->picture.get());
      EXPECT_EQ(picture->Width() - 8, c.shown[step]) << step;
      EXPECT_EQ(v.poi, c.poi[step]) << step;
    }
  }
}

TEST_F(WindowTest, StepSwitchesItsTimerOffYieldsShapesBeforePaintingAndYieldsAgain) {
  AddFrames("c", 2);
  ASSERT_FALSE(Start());
  const platform::WindowId id = View(1).hwnd();
  const platform::TimerId timer = View(1).Timer1.Id();
  const std::size_t from = fake.Log().size();
  ASSERT_TRUE(fake.RunFor(250));
  std::vector<std::string> steps;
  for (std::size_t i = from; i < fake.Log().size(); ++i) {
    const std::string& e = fake.Log()[i];
    if (e == "yield" || e == "region " + std::to_string(id) || e == "picture " + std::to_string(id) ||
        e.rfind("timer " + std::to_string(timer) + " ", 0) == 0) {
      steps.push_back(e);
    }
  }
  const std::string t = "timer " + std::to_string(timer);
  const std::vector<std::string> want = {t + " 250 off", "yield", "region " + std::to_string(id),
                                         "picture " + std::to_string(id), "yield", t + " 250 on"};
  EXPECT_EQ(steps, want);
  // The next step comes one interval after this one ended.
  EXPECT_EQ(fake.TimerDue(timer), fake.NowMs() + 250);
}

TEST_F(WindowTest, StepsAreSpacedByTheIntervalPlusTheStepsOwnTime) {
  AddFrames("c", 2);
  ASSERT_FALSE(Start());
  fake.SetYieldCostMs(3);  // each of the step's two yields takes 3 ms
  const platform::TimerId timer = View(1).Timer1.Id();
  const std::uint64_t due = *fake.TimerDue(timer);
  ASSERT_TRUE(fake.RunFor(due - fake.NowMs()));
  EXPECT_EQ(fake.TimerDue(timer), due + 6 + 250);
}

TEST_F(WindowTest, AFrameWhoseRecordWasNeverFilledEndsTheProgramWhenShown) {
  std::filesystem::create_directories(dir.Fs() / "c");
  AddFrame("c", "0.bmp", 8, 8, Picture(8, 8, 2, 2, 6, 6));
  // 2,050 single pixels: too many rectangles, so record 1 is never filled.
  const int w = 100, h = 84;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, kKey);
  int placed = 0;
  for (int y = 1; y < h && placed < 2050; y += 2) {
    for (int x = 1; x < w && placed < 2050; x += 2, ++placed) pixels[y * w + x] = kInk;
  }
  AddFrame("c", "1.bmp", w, h, pixels);
  ASSERT_FALSE(Start());
  ASSERT_EQ(fake.Messages().size(), 1u);  // the warning at load
  ASSERT_TRUE(fake.RunFor(250));          // shows frame 0
  EXPECT_FALSE(fake.RunFor(250));         // frame 1: the end
  EXPECT_TRUE(fake.Ended());
  ASSERT_EQ(fake.Messages().size(), 2u);
  EXPECT_EQ(fake.Messages()[1].text, "リージョンデータの読み込みに失敗しました。");
  EXPECT_EQ(fake.Messages()[1].icon, platform::MessageIcon::None);
}

TEST_F(WindowTest, AWindowThatRefusesItsShapeEndsTheProgram) {
  AddFrames("c", 2);
  ASSERT_FALSE(Start());
  fake.FailNextSetWindowRegion();
  EXPECT_FALSE(fake.RunFor(250));
  ASSERT_EQ(fake.Messages().size(), 1u);
  EXPECT_EQ(fake.Messages()[0].text, "ウィンドウの整形に失敗しました。");
}

TEST_F(WindowTest, ASmallerFrameKeepsTheWindowsSizeAndShowsOnlyItsOwnShape) {
  std::filesystem::create_directories(dir.Fs() / "c");
  AddFrame("c", "0.bmp", 20, 20, Picture(20, 20, 1, 1, 19, 19));
  AddFrame("c", "1.bmp", 10, 10, Picture(10, 10, 2, 3, 4, 5));
  ASSERT_FALSE(Start());
  ASSERT_TRUE(fake.RunFor(500));  // frame 0, then frame 1
  EXPECT_EQ(ViewWindow(1).width, 20);
  EXPECT_EQ(ViewWindow(1).height, 20);
  const std::vector<platform::RegionRectPx> want = {{2, 3, 4, 5}};
  EXPECT_EQ(ViewWindow(1).shape, want);
}

TEST_F(WindowTest, DragHoldsTheWindowStillWhileTheOthersMoveAndAnimate) {
  AddFrames("c", 4);
  SetCharSetting("c", "Char", "Count", "3");
  SetCharSetting("c", "Move", "Mode", "直線");
  ASSERT_FALSE(Start());
  ASSERT_TRUE(fake.RunFor(260));  // one animation step: window 1 shows frame 0, poi 1
  frmView& dragged = View(1);
  const platform::WindowId id = dragged.hwnd();
  const float x = dragged.xPos, y = dragged.yPos;
  const int frame = FrameShown(1);
  const int otherLeft = ViewWindow(2).left;
  const int otherFrame = FrameShown(2);
  const int left = ViewWindow(1).left, top = ViewWindow(1).top;
  const int otherTop = ViewWindow(2).top;
  fake.ScriptDrag({{30, 0, 400}, {0, 20, 400}});
  int checks = 0;
  fake.onDragStep = [&] {
    ++checks;
    EXPECT_TRUE(dragged.bMoving);
    EXPECT_FALSE(fake.TimerEnabled(dragged.Timer1.Id()));
  };
  const std::size_t from = fake.Log().size();
  ASSERT_FALSE(fake.Run([&] { EXPECT_TRUE(fake.PressMouse(id, platform::kButtonLeft)); }));
  EXPECT_EQ(checks, 2);
  // Within the drag the timer was off and no picture or shape was set on the dragged window.
  for (const std::string& e : LogFor(id, from)) {
    EXPECT_NE(e, "picture " + std::to_string(id));
    EXPECT_NE(e, "region " + std::to_string(id));
  }
  EXPECT_FALSE(dragged.bMoving);
  EXPECT_TRUE(dragged.Timer1.Enabled());
  EXPECT_EQ(ViewWindow(1).left, left + 30);
  EXPECT_EQ(ViewWindow(1).top, top + 20);
  EXPECT_EQ(dragged.xPos, x);  // the drag changes no motion field
  EXPECT_EQ(dragged.yPos, y);
  EXPECT_EQ(FrameShown(1), frame);
  EXPECT_TRUE(ViewWindow(2).left != otherLeft || ViewWindow(2).top != otherTop);
  EXPECT_NE(FrameShown(2), otherFrame);
  // After the drop the next tick places the window one step from where its motion had left
  // it, and the next animation step shows the frame after the one held during the drag.
  const platform::TimerId motion = program->frmWork.Timer1.Id();
  ASSERT_TRUE(fake.RunFor(*fake.TimerDue(motion) - fake.NowMs()));
  EXPECT_EQ(std::abs(dragged.xPos - x) + std::abs(dragged.yPos - y), 16.0f);
  EXPECT_EQ(ViewWindow(1).left, static_cast<int>(std::lround(dragged.xPos / 15)));
  EXPECT_EQ(ViewWindow(1).top, static_cast<int>(std::lround(dragged.yPos / 15)));
  ASSERT_TRUE(fake.RunFor(250));
  EXPECT_EQ(FrameShown(1), (frame + 1) % 4);
}

TEST_F(WindowTest, RightAndMiddlePressesOnACharacterDoNothing) {
  AddFrames("c", 2);
  ASSERT_FALSE(Start());
  frmView& v = View(1);
  for (int button : {platform::kButtonRight, platform::kButtonMiddle}) {
    const std::size_t from = fake.Log().size();
    ASSERT_FALSE(fake.Run([&] { fake.PressMouse(v.hwnd(), button); }));
    for (std::size_t i = from + 1; i < fake.Log().size(); ++i) {
      EXPECT_EQ(fake.Log()[i].rfind("moveloop", 0), std::string::npos) << fake.Log()[i];
      EXPECT_NE(fake.Log()[i], "menu");
    }
    EXPECT_TRUE(v.Timer1.Enabled());
  }
}

}  // namespace
}  // namespace wisplet::testing
