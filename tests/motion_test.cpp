// The motion tick, the starting motion state and the three moving modes, with scripted random
// numbers: number rules, wrap orders, floor contact and the draws each step makes.
#include <gtest/gtest.h>

#include <cmath>

#include "motion/mod_move.h"
#include "program_fixture.h"

namespace wisplet::testing {
namespace {

// Screen 1024 x 768 pixels at 15 twips per pixel: 15360 x 11520 twips. Floor line with the
// fixture's metrics: 15 x (700 + 20) = 10800 twips.
constexpr double kScreenW = 15360, kScreenH = 11520, kFloor = 10800;
constexpr double kSize = 480;  // a 32 x 32-pixel character

class MotionTest : public ProgramTest {
 protected:
  MotionTest() { Make(/*scripted=*/true); }

  frmView& NewView(double left = 7680, double top = 5760, double width = kSize,
                   double height = kSize) {
    auto view = std::make_shared<frmView>(fake, platform::WindowKind::Character);
    view->Move(left, top, width, height);
    view->Show();
    program->gViews.push_back(view);
    return *view;
  }
  void Script(std::initializer_list<float> values) {
    random->values.insert(random->values.end(), values);
  }
};

TEST_F(MotionTest, InitMotionTakesThePositionAndSixDrawsInOrder) {
  frmView& v = NewView(3000, 4500);
  v.rndx = 7;  // left alone
  Script({0.999f, 0.5f, 0.0f, 0.0f, 0.999f, 0.999f});
  InitMotion(*program, v);
  EXPECT_EQ(random->reseeds, 1);
  EXPECT_EQ(random->draws, 6);
  EXPECT_EQ(v.xVelocInit, 18.0f);
  EXPECT_EQ(v.xPos, 3000.0f);
  EXPECT_EQ(v.yPos, 4500.0f);
  EXPECT_EQ(v.xi, static_cast<float>(99 / 1000.0));
  EXPECT_EQ(v.xie, 36.0f);           // floor(0.5 * 36 + 18)
  EXPECT_EQ(v.xis, 36.0f);           // minus floor(0 * 18)
  EXPECT_EQ(v.yi, 0.0f);             // an increment of 0 is possible
  EXPECT_EQ(v.yie, 53.0f);           // floor(0.999 * 36 + 18)
  EXPECT_EQ(v.yis, 53.0f - 17.0f);   // minus floor(0.999 * 18)
  EXPECT_EQ(v.nwait, 0);
  EXPECT_EQ(v.yVeloc, 0.0f);
  EXPECT_EQ(v.rndm, 0);
  EXPECT_EQ(v.rndx, 7);
}

TEST_F(MotionTest, StraightFirstTwoTicksAfterInitMotion) {
  frmView& v = NewView(7680, 5760);
  InitMotion(*program, v);
  const int drawsAfterInit = random->draws;
  MoveStraight(*program, v);  // rndx 0: counts down to -1, moves right without a draw
  EXPECT_EQ(v.rndx, -1);
  EXPECT_EQ(v.xPos, 7696.0f);
  EXPECT_EQ(random->draws, drawsAfterInit);
  Script({0.999f, 0.3f});  // countdown 99, direction floor(1.2) = 1: down
  MoveStraight(*program, v);
  EXPECT_EQ(v.rndx, 99);
  EXPECT_EQ(v.rndm, 1);
  EXPECT_EQ(v.xPos, 7696.0f);
  EXPECT_EQ(v.yPos, 5776.0f);  // moved down in the same tick
  EXPECT_EQ(random->draws, drawsAfterInit + 2);
  EXPECT_EQ(random->reseeds, 3);
  // The window follows: 7696 twips is 513.07 pixels, placed at 513.
  EXPECT_EQ(fake.Window(v.hwnd())->left, 513);
  EXPECT_EQ(fake.Window(v.hwnd())->top, 385);
}

TEST_F(MotionTest, StraightRenewsOnlyANegativeCountdown) {
  frmView& v = NewView();
  v.rndx = 0;
  v.rndm = 2;
  MoveStraight(*program, v);
  EXPECT_EQ(v.rndx, -1);
  EXPECT_EQ(v.rndm, 2);
  Script({0.0f, 0.0f});
  MoveStraight(*program, v);
  EXPECT_EQ(v.rndx, 50);
  EXPECT_EQ(v.rndm, 0);
}

TEST_F(MotionTest, StraightWrapsAtEachEdgeOnlyBeyondIt) {
  struct Case {
    const char* name;
    int rndm;
    float x, y;          // before the step's 16-twip move
    float wantX, wantY;  // after it
  };
  const float maxX = static_cast<float>(kScreenW - kSize), maxY = static_cast<float>(kScreenH - kSize);
  const Case cases[] = {
      {"right edge on the screen's edge", 0, maxX - 16, 0, maxX, 0},
      {"right edge one twip beyond", 0, maxX - 15, 0, 0, 0},
      {"left edge at 0", 2, 16, 0, 0, 0},
      {"left edge one twip beyond", 2, 15, 0, maxX, 0},
      {"from 10 leftwards to -6", 2, 10, 100, maxX, 100},
      {"bottom on the screen's bottom", 1, 0, maxY - 16, 0, maxY},
      {"bottom one twip beyond", 1, 0, maxY - 15, 0, 0},
      {"top at 0", 3, 0, 16, 0, 0},
      {"top one twip beyond", 3, 0, 15, 0, maxY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmView& v = NewView();
    v.rndx = 5;
    v.rndm = c.rndm;
    v.xPos = c.x;
    v.yPos = c.y;
    MoveStraight(*program, v);
    EXPECT_EQ(v.xPos, c.wantX);
    EXPECT_EQ(v.yPos, c.wantY);
  }
}

TEST_F(MotionTest, StraightTestsEachEdgeOnceSoAWideCharacterCanStayNegative) {
  // Wider than the screen, with its right edge inside it: the left-edge test puts it at screen
  // width - w, which is negative, and the right-edge test, already made, does not run again.
  frmView& v = NewView(0, 0, kScreenW + 300, kSize);
  v.rndx = 5;
  v.rndm = 2;
  v.xPos = -384;
  MoveStraight(*program, v);
  EXPECT_EQ(v.xPos, static_cast<float>(kScreenW - (kScreenW + 300)));
  EXPECT_LT(v.xPos, 0.0f);
}

TEST_F(MotionTest, DriftPauseCountsDownWithoutPlacingTheWindow) {
  frmView& v = NewView(1500, 1500);
  InitMotion(*program, v);
  v.nwait = 5;
  const int moves = fake.Window(v.hwnd())->moves;
  const int draws = random->draws;
  for (int expected : {4, 3, 2, 1, 0}) {
    MoveDrift(*program, v);
    EXPECT_EQ(v.nwait, expected);
  }
  EXPECT_EQ(fake.Window(v.hwnd())->moves, moves);
  EXPECT_EQ(random->draws, draws);
  EXPECT_EQ(random->reseeds, 6);  // every step reseeds, pausing or not
  MoveDrift(*program, v);
  EXPECT_GT(fake.Window(v.hwnd())->moves, moves);
}

TEST_F(MotionTest, DriftStartsANewRunOnlyAboveTheEndAndUsesItsPhaseAtOnce) {
  frmView& v = NewView(6000, 6000);
  v.xPos = 6000;
  v.yPos = 6000;
  v.xi = 1;
  v.xis = 19;
  v.xie = 20;  // 19 + 1 equals the end: no new run
  v.yi = 0;
  v.yis = 0;
  v.yie = 30;
  Script({0.0f, 0.0f, 0.0f});  // r7, r8, r9 only
  MoveDrift(*program, v);
  EXPECT_EQ(v.xis, 20.0f);
  EXPECT_EQ(v.xi, 1.0f);
  EXPECT_EQ(random->draws, 3);
  EXPECT_EQ(v.xPos, static_cast<float>(6000 + 20 * std::cos(20.0)));
  EXPECT_EQ(v.yPos, 6000.0f);  // sin(0) = 0

  // Now above the end: three draws for the new horizontal run, then the displacement.
  frmView& w = NewView(6000, 6000);
  w.xPos = 6000;
  w.yPos = 6000;
  w.xi = 1.5f;
  w.xis = 19;
  w.xie = 20;
  w.yi = 0;
  w.yie = 30;
  random->draws = 0;
  Script({0.5f, 0.25f, 0.5f, 0.999f, 0.0f, 0.0f});
  MoveDrift(*program, w);
  EXPECT_EQ(random->draws, 6);
  EXPECT_EQ(w.xi, static_cast<float>(80 / 10000.0));  // floor(0.5 * 100 + 30) / 10000
  EXPECT_EQ(w.xie, 27.0f);                             // floor(0.25 * 36 + 18)
  EXPECT_EQ(w.xis, 18.0f);                             // 27 - floor(0.5 * 18)
  EXPECT_EQ(w.xPos, static_cast<float>(6000 + 49 * std::cos(18.0)));
}

TEST_F(MotionTest, DriftVerticalRunDividesByAThousand) {
  frmView& v = NewView(6000, 6000);
  v.yi = 2;
  v.yis = 10;
  v.yie = 11;
  v.xie = 100;
  Script({0.5f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f});
  MoveDrift(*program, v);
  EXPECT_EQ(v.yi, static_cast<float>(80 / 1000.0));
  EXPECT_EQ(v.yie, 18.0f);
  EXPECT_EQ(v.yis, 18.0f);
}

TEST_F(MotionTest, DriftWrapsTopBeforeBottomAndVerticalBeforeHorizontal) {
  struct Case {
    const char* name;
    float x, y, phaseX, phaseY;  // one step moves by 20 * cos(phaseX), 20 * sin(phaseY)
    float wantX, wantY;
  };
  const double pi = std::acos(-1.0);
  const float maxX = static_cast<float>(kScreenW - kSize), maxY = static_cast<float>(kScreenH - kSize);
  const Case cases[] = {
      // Slightly negative: bottom on the screen's bottom, which the bottom test leaves alone.
      {"top passed", 100, 5, 0, static_cast<float>(-pi / 2), 120, maxY},
      {"bottom passed", 100, maxY - 10, 0, static_cast<float>(pi / 2), 120, 0},
      {"right passed", maxX - 10, 100, 0, 0, 0, 100},
      {"left passed", 5, 100, static_cast<float>(pi), 0, maxX, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmView& v = NewView();
    v.xPos = c.x;
    v.yPos = c.y;
    v.xis = c.phaseX;
    v.yis = c.phaseY;
    v.xie = 60;
    v.yie = 60;
    Script({0.0f, 0.0f, 0.0f});
    MoveDrift(*program, v);
    EXPECT_EQ(v.xPos, c.wantX);
    EXPECT_EQ(v.yPos, c.wantY);
  }
}

TEST_F(MotionTest, DriftChoosesAPauseOnlyWhenTheDrawHitsThree) {
  struct Case {
    float r9, r10;
    int want;
    int draws;
  };
  const Case cases[] = {{3.0f / 250, 0.999f, 450, 4}, {0.0f, 0.0f, 0, 3}, {4.0f / 250, 0.5f, 0, 3},
                        {3.5f / 250, 0.1f, 50, 4}};
  for (const Case& c : cases) {
    frmView& v = NewView();
    v.xie = 60;
    v.yie = 60;
    random->draws = 0;
    random->values.clear();
    Script({0.0f, 0.0f, c.r9, c.r10});
    MoveDrift(*program, v);
    EXPECT_EQ(v.nwait, c.want) << c.r9;
    EXPECT_EQ(random->draws, c.draws) << c.r9;
  }
}

TEST_F(MotionTest, BounceFromInitMotionFallsFasterEachTickUntilTheFloor) {
  frmView& v = NewView(0, 0);
  InitMotion(*program, v);
  float y = 0;
  for (int tick = 1; tick <= 5; ++tick) {
    MoveBounce(*program, v);
    y += static_cast<float>(tick);
    EXPECT_EQ(v.xPos, 18.0f * tick);
    EXPECT_EQ(v.yPos, y);
    EXPECT_EQ(v.yVeloc, static_cast<float>(tick));
  }
}

TEST_F(MotionTest, BounceFloorContactIncludesEquality) {
  frmView& v = NewView();
  v.xPos = 1000;
  v.yPos = static_cast<float>(kFloor - kSize - 10);
  v.yVeloc = 9;  // + 1 = 10 lands exactly on F - h
  v.xVelocInit = 18;
  Script({0.0f, 0.999f});
  MoveBounce(*program, v);
  EXPECT_EQ(v.yPos, static_cast<float>(kFloor - kSize));
  EXPECT_EQ(v.xVelocInit, -35.0f);
  EXPECT_EQ(v.yVeloc, -149.0f);
  EXPECT_EQ(v.xPos, 1018.0f);  // the old speed moved it this tick

  frmView& above = NewView();
  above.yPos = static_cast<float>(kFloor - kSize - 11);
  above.yVeloc = 9;
  random->draws = 0;
  MoveBounce(*program, above);
  EXPECT_EQ(random->draws, 0);
  EXPECT_EQ(above.yVeloc, 10.0f);
}

TEST_F(MotionTest, BounceJumpOfSpeedVLandsOnTick2VMinus1) {
  for (int v : {50, 73, 149}) {
    SCOPED_TRACE(v);
    frmView& view = NewView();
    view.xPos = 5000;
    view.xVelocInit = 0;
    view.yPos = static_cast<float>(kFloor - kSize);
    view.yVeloc = static_cast<float>(-v);
    double peak = view.yPos;
    int landed = 0;
    random->draws = 0;
    for (int tick = 1; tick <= 2 * v && landed == 0; ++tick) {
      MoveBounce(*program, view);
      peak = std::min(peak, static_cast<double>(view.yPos));
      if (random->draws > 0) landed = tick;  // a floor contact draws the new speeds
    }
    EXPECT_EQ(landed, 2 * v - 1);
    EXPECT_EQ(view.yPos, static_cast<float>(kFloor - kSize));
    EXPECT_EQ(peak, kFloor - kSize - v * (v - 1) / 2.0);
  }
}

TEST_F(MotionTest, BounceReversesOnlyBeyondTheSidesAndAfterTheFloorTest) {
  const float maxX = static_cast<float>(kScreenW - kSize);
  struct Case {
    const char* name;
    float x, speed;
    float wantX, wantSpeed;
  };
  const Case cases[] = {
      {"right edge on the edge", maxX - 18, 18, maxX, 18},
      {"right edge beyond", maxX - 17, 18, maxX, -18},
      {"left edge at 0", 18, -18, 0, -18},
      {"left edge beyond", 17, -18, 0, 18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frmView& v = NewView();
    v.xPos = c.x;
    v.xVelocInit = c.speed;
    v.yPos = 0;
    MoveBounce(*program, v);
    EXPECT_EQ(v.xPos, c.wantX);
    EXPECT_EQ(v.xVelocInit, c.wantSpeed);
  }
  // Floor and right edge in one tick: the freshly drawn leftward speed is reversed.
  frmView& v = NewView();
  v.xPos = maxX - 10;
  v.xVelocInit = 18;
  v.yPos = static_cast<float>(kFloor - kSize);
  Script({0.0f, 0.0f});  // new speed -35
  MoveBounce(*program, v);
  EXPECT_EQ(v.xVelocInit, 35.0f);
  EXPECT_EQ(v.xPos, maxX);
  EXPECT_EQ(v.yVeloc, -50.0f);
}

TEST_F(MotionTest, TickStepsEveryCharacterButTheDraggedOneByTheCurrentMode) {
  frmView& a = NewView(1500, 1500);
  frmView& b = NewView(3000, 3000);
  InitMotion(*program, a);
  InitMotion(*program, b);
  b.bMoving = true;
  program->gMoveMode = "直線";
  MotionTick(*program);
  EXPECT_EQ(a.xPos, 1516.0f);
  EXPECT_EQ(b.xPos, 3000.0f);
  EXPECT_TRUE(program->frmWork.Timer1.Enabled());

  struct Case {
    const char* mode;
    bool moves;
  };
  for (const Case& c : {Case{"静止", false}, Case{"直線 ", false}, Case{"", false},
                        Case{"浮遊", true}, Case{"跳ねる", true}}) {
    SCOPED_TRACE(c.mode);
    program->gMoveMode = c.mode;
    const float x = a.xPos, y = a.yPos;
    random->values.clear();
    MotionTick(*program);
    EXPECT_EQ(a.xPos != x || a.yPos != y, c.moves);
  }
}

TEST_F(MotionTest, TickWithNoCharactersLeavesTheTimerRunning) {
  program->frmWork.Timer1.SetInterval(50);
  program->gMoveMode = "跳ねる";
  MotionTick(*program);
  EXPECT_TRUE(program->frmWork.Timer1.Enabled());
  EXPECT_TRUE(fake.TimerEnabled(program->frmWork.Timer1.Id()));
}

TEST_F(MotionTest, SwitchingModesKeepsEachModesFields) {
  frmView& v = NewView(1500, 1500);
  InitMotion(*program, v);
  v.rndx = 40;
  v.rndm = 1;
  MoveBounce(*program, v);
  const float speed = v.yVeloc;
  MoveStraight(*program, v);
  EXPECT_EQ(v.rndx, 39);
  EXPECT_EQ(v.yVeloc, speed);
  MoveBounce(*program, v);
  EXPECT_EQ(v.yVeloc, speed + 1);
}

TEST(RandomTest, DrawsAreFloatsInTheUnitIntervalAndReseedsMixRatherThanReplace) {
  MixingRandom a, b;
  for (int i = 0; i < 10000; ++i) {
    const float r = a.Next();
    ASSERT_GE(r, 0.0f);
    ASSERT_LT(r, 1.0f);
  }
  // Two generators in different states reseeded with the same clock reading stay apart.
  b.Next();
  a.Reseed(123456789);
  b.Reseed(123456789);
  EXPECT_NE(a.Next(), b.Next());
  // One generator reseeded twice with the same reading does not repeat itself.
  MixingRandom c;
  c.Reseed(42);
  const float first = c.Next();
  c.Reseed(42);
  EXPECT_NE(c.Next(), first);
}

}  // namespace
}  // namespace wisplet::testing
