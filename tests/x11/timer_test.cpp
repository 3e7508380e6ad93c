// Timers and the yield: when a timer fires, when its countdown starts again, and that a yield
// delivers what is due.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <map>
#include <thread>

#include "platform/x11/x11_platform.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using namespace std::chrono_literals;

// Counts timer events and notes when they came.
class TimerLog : public platform::EventSink {
 public:
  TimerLog() { clock.start(); }
  void OnTimer(platform::TimerId timer) override {
    ++fired[timer];
    last[timer] = clock.elapsed();
    if (onTimer) onTimer(timer);
  }
  void OnMouseDown(platform::WindowId, int, int, float, float) override {}
  std::map<platform::TimerId, int> fired;
  std::map<platform::TimerId, qint64> last;
  std::function<void(platform::TimerId)> onTimer;
  QElapsedTimer clock;
};

class TimerTest : public testing::Test {
 protected:
  TimerTest() { platform.SetEventSink(&log); }
  platform::x11::X11Platform platform;
  TimerLog log;
};

TEST_F(TimerTest, FiresOnlyWhileEnabledWithAnInterval) {
  const platform::TimerId running = platform.CreateTimer();
  const platform::TimerId disabled = platform.CreateTimer();
  const platform::TimerId noInterval = platform.CreateTimer();
  const platform::TimerId switchedOff = platform.CreateTimer();
  platform.SetTimer(running, 20, true);
  platform.SetTimer(disabled, 20, false);
  platform.SetTimer(noInterval, 0, true);
  platform.SetTimer(switchedOff, 20, true);
  platform.SetTimer(switchedOff, 20, false);
  RunEventsFor(platform, 300ms);
  EXPECT_GE(log.fired[running], 3);
  EXPECT_EQ(log.fired[disabled], 0);
  EXPECT_EQ(log.fired[noInterval], 0);
  EXPECT_EQ(log.fired[switchedOff], 0);
  platform.DestroyTimer(running);
  const int before = log.fired[running];
  RunEventsFor(platform, 100ms);
  EXPECT_EQ(log.fired[running], before);
}

TEST_F(TimerTest, EnablingOrGivingANewIntervalCountsFromZero) {
  const platform::TimerId timer = platform.CreateTimer();
  platform.SetTimer(timer, 400, true);
  RunEventsFor(platform, 250ms);
  // A new interval while running: without the restart it would fire at 400 or 450 ms.
  platform.SetTimer(timer, 450, true);
  const qint64 restarted = log.clock.elapsed();
  RunEventsFor(platform, 300ms);
  EXPECT_EQ(log.fired[timer], 0);
  // The same interval and state again change nothing: it fires 450 ms after the restart.
  platform.SetTimer(timer, 450, true);
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return log.fired[timer] > 0; }, 2000ms));
  EXPECT_GE(log.last[timer] - restarted, 440);
  EXPECT_LT(log.last[timer] - restarted, 700);

  // Off and on again, as a handler does around its own work.
  platform.SetTimer(timer, 450, false);
  RunEventsFor(platform, 100ms);
  platform.SetTimer(timer, 450, true);
  const qint64 enabled = log.clock.elapsed();
  const int count = log.fired[timer];
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return log.fired[timer] > count; }, 2000ms));
  EXPECT_GE(log.last[timer] - enabled, 440);
}

TEST_F(TimerTest, AHandlerMaySwitchOffOrDestroyItsOwnTimer) {
  const platform::TimerId once = platform.CreateTimer();
  const platform::TimerId destroyed = platform.CreateTimer();
  log.onTimer = [&](platform::TimerId t) {
    if (t == once) platform.SetTimer(once, 10, false);
    if (t == destroyed) platform.DestroyTimer(destroyed);
  };
  platform.SetTimer(once, 10, true);
  platform.SetTimer(destroyed, 10, true);
  RunEventsFor(platform, 200ms);
  EXPECT_EQ(log.fired[once], 1);
  EXPECT_EQ(log.fired[destroyed], 1);
}

TEST_F(TimerTest, AYieldDeliversADueTimer) {
  const platform::TimerId timer = platform.CreateTimer();
  platform.SetTimer(timer, 10, true);
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(log.fired[timer], 0);
  platform.DoEvents();
  EXPECT_GE(log.fired[timer], 1);

  // A yield inside a handler lets the other timers run.
  const platform::TimerId other = platform.CreateTimer();
  int otherDuringYield = -1;
  log.onTimer = [&](platform::TimerId t) {
    if (t != timer || otherDuringYield >= 0) return;
    platform.SetTimer(timer, 10, false);
    const int before = log.fired[other];
    std::this_thread::sleep_for(30ms);
    platform.DoEvents();
    otherDuringYield = log.fired[other] - before;
  };
  platform.SetTimer(other, 10, true);
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return otherDuringYield >= 0; }, 2000ms));
  EXPECT_GE(otherDuringYield, 1);
}

// A later action (what the backend tests drive the modal loops with) runs once, at its time,
// from a loop that has nothing else to wake for.
TEST_F(TimerTest, ALaterActionRunsOnceAtItsTime) {
  const platform::TimerId far = platform.CreateTimer();
  platform.SetTimer(far, 5000, true);
  RunEventsFor(platform, 50ms);
  QElapsedTimer clock;
  int runs = 0;
  qint64 ranAt = -1;
  clock.start();
  platform.RunLater(40, [&] {
    ++runs;
    ranAt = clock.elapsed();
  });
  while (runs == 0 && clock.elapsed() < 3000) platform.Pass(-1);
  RunEventsFor(platform, 100ms);
  EXPECT_EQ(runs, 1);
  EXPECT_GE(ranAt, 39);
  EXPECT_LT(ranAt, 200);
  EXPECT_EQ(log.fired[far], 0);
}

}  // namespace
}  // namespace wisplet::x11test
