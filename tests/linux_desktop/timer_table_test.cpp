// The backend's timer table on a clock of the test's own: countdowns, due order, the beat of a
// periodic timer, and callbacks that change the table or run a nested loop.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/linux_desktop/timer_table.h"

namespace wisplet::linuxtest {
namespace {

using platform::linux_desktop::TimerTable;

constexpr std::int64_t kMs = 1'000'000;

TEST(TimerTableTest, ACountdownStartsWhenSwitchedOnOrGivenANewInterval) {
  TimerTable table;
  const int t = table.Create([](int) {});
  EXPECT_FALSE(table.NextDue()) << "a new timer is off";

  struct Step {
    int intervalMs;
    bool enabled;
    std::int64_t atMs;
    std::optional<std::int64_t> dueMs;  // afterwards; none: it does not run
  };
  const Step steps[] = {
      {0, true, 0, std::nullopt},       // enabled without an interval
      {100, false, 10, std::nullopt},   // an interval, switched off
      {100, true, 20, 120},             // switched on: counts from now
      {100, true, 50, 120},             // the same again changes nothing
      {150, true, 60, 210},             // a new interval while running restarts
      {150, false, 70, std::nullopt},   // off
      {150, true, 80, 230},             // on again counts from now
      {-5, true, 90, std::nullopt},     // a negative interval is none
  };
  for (const Step& s : steps) {
    table.Set(t, s.intervalMs, s.enabled, s.atMs * kMs);
    const std::optional<std::int64_t> due = table.NextDue();
    const std::string what = std::to_string(s.intervalMs) + (s.enabled ? " on" : " off") +
                             " at " + std::to_string(s.atMs);
    ASSERT_EQ(due.has_value(), s.dueMs.has_value()) << what;
    if (due) {
      EXPECT_EQ(*due, *s.dueMs * kMs) << what;
    }
  }
}

TEST(TimerTableTest, DueTimersFireEarliestFirstAndKeepTheirBeat) {
  TimerTable table;
  std::vector<int> fired;
  const auto log = [&](int id) { fired.push_back(id); };
  const int slow = table.Create(log);
  const int fast = table.Create(log);
  const int later = table.Create(log);
  table.Set(slow, 50, true, 0);    // due at 50
  table.Set(fast, 30, true, 0);    // due at 30
  table.Set(later, 500, true, 0);  // not due in this test's first pass
  table.FireDue(55 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{fast, slow}));

  // Woken 5 ms late, the beat stays on the interval's multiples.
  EXPECT_EQ(*table.NextDue(), 60 * kMs);  // fast: 30 + 30
  fired.clear();
  table.FireDue(65 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{fast}));
  EXPECT_EQ(*table.NextDue(), 90 * kMs);

  // Behind by more than an interval (the machine slept): no burst of catch-up firings, one
  // interval from now.
  fired.clear();
  table.FireDue(400 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{fast, slow}));
  EXPECT_EQ(*table.NextDue(), 430 * kMs);
}

TEST(TimerTableTest, HeldTimersStandStillAndStartAfreshWhenLetGo) {
  TimerTable table;
  std::vector<int> fired;
  const auto log = [&](int id) { fired.push_back(id); };
  const int program = table.Create(log, true);
  const int backend = table.Create(log);
  const int added = table.Create(log, true);
  table.Set(program, 50, true, 0);
  table.Set(backend, 1000, true, 0);
  table.Hold(true, 10 * kMs);
  // Only the backend's own timer wakes the program while the others are held, settings made
  // meanwhile included.
  table.Set(added, 20, true, 30 * kMs);
  EXPECT_EQ(*table.NextDue(), 1000 * kMs);
  table.FireDue(1500 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{backend}));
  fired.clear();
  table.Hold(false, 1900 * kMs);
  EXPECT_EQ(*table.NextDue(), 1920 * kMs);
  table.FireDue(1960 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{added, program}));
}

TEST(TimerTableTest, TimersDueWithinTheMarginShareAWakeUp) {
  TimerTable table;
  std::vector<int> fired;
  const auto log = [&](int id) { fired.push_back(id); };
  const int first = table.Create(log);
  const int close = table.Create(log);
  const int apart = table.Create(log);
  table.Set(first, 80, true, 0);          // due at 80
  table.Set(close, 80, true, 1 * kMs);    // 81: within 2 ms of the first
  table.Set(apart, 80, true, 3 * kMs);    // 83: not
  table.FireDue(80 * kMs, 2 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{first, close}));
  EXPECT_EQ(*table.NextDue(), 83 * kMs);
  table.Set(apart, 80, false, 80 * kMs);
  // Restarted from the shared wake-up, as a step does, they stay in step from then on.
  table.Set(first, 80, false, 80 * kMs);
  table.Set(first, 80, true, 80 * kMs);
  table.Set(close, 80, false, 80 * kMs);
  table.Set(close, 80, true, 80 * kMs);
  fired.clear();
  table.FireDue(160 * kMs, 2 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{first, close}));
}

TEST(TimerTableTest, ATimerWithSlackWaitsForAWakeUpThatComesAnyway) {
  TimerTable table;
  std::vector<int> fired;
  const auto log = [&](int id) { fired.push_back(id); };
  const int patient = table.Create(log);
  table.Set(patient, 1000, true, 0);
  table.SetSlack(patient, 250);
  // Alone, it wakes the program only when its slack is used up.
  EXPECT_EQ(*table.NextDue(), 1250 * kMs);
  const int tick = table.Create(log);
  table.Set(tick, 50, true, 980 * kMs);  // due at 1030
  EXPECT_EQ(*table.NextDue(), 1030 * kMs);
  // The tick's wake-up finds it due and fires it too; its beat stays on its own interval.
  table.FireDue(1030 * kMs);
  EXPECT_EQ(fired, (std::vector<int>{patient, tick}));
  EXPECT_EQ(*table.NextDue(), 1080 * kMs);
  table.Set(tick, 50, false, 1030 * kMs);
  EXPECT_EQ(*table.NextDue(), 2250 * kMs);
}

TEST(TimerTableTest, CallbacksMayChangeTheTable) {
  TimerTable table;
  std::vector<std::string> fired;
  int self = 0, victim = 0, made = 0;
  self = table.Create([&](int id) {
    fired.push_back("self");
    // Enough new timers to move the table's storage while this callback runs.
    for (int i = 0; i < 64; ++i) made = table.Create([&](int) { fired.push_back("made"); });
    table.Set(made, 10, true, 100 * kMs);
    table.Destroy(victim);
    table.Destroy(id);
    fired.push_back("self after");
  });
  victim = table.Create([&](int) { fired.push_back("victim"); });
  table.Set(self, 10, true, 0);
  table.Set(victim, 20, true, 0);  // due too, but destroyed before its turn
  table.FireDue(100 * kMs);
  EXPECT_EQ(fired, (std::vector<std::string>{"self", "self after"}));
  // Made during the pass, due after it: it waits for the next one.
  EXPECT_EQ(*table.NextDue(), 110 * kMs);
  fired.clear();
  table.FireDue(110 * kMs);
  EXPECT_EQ(fired, (std::vector<std::string>{"made"}));
}

TEST(TimerTableTest, ATimerIsNotFiredAgainWhileItsCallbackRunsANestedLoop) {
  TimerTable table;
  std::vector<std::string> fired;
  int outer = 0, other = 0;
  bool nested = false;
  outer = table.Create([&](int) {
    fired.push_back("outer");
    if (nested) return;
    nested = true;
    // Due again at 20 but running: the nested loop neither waits for it nor fires it.
    EXPECT_EQ(*table.NextDue(), 25 * kMs);
    for (std::int64_t clock = 20; clock <= 60; clock += 20) table.FireDue(clock * kMs);
  });
  other = table.Create([&](int) { fired.push_back("other"); });
  table.Set(outer, 10, true, 0);
  table.Set(other, 25, true, 0);
  table.FireDue(10 * kMs);
  EXPECT_EQ(fired, (std::vector<std::string>{"outer", "other", "other"}));
  // Back from its callback, it runs again.
  fired.clear();
  table.FireDue(100 * kMs);
  EXPECT_EQ(fired, (std::vector<std::string>{"outer", "other"}));
}

}  // namespace
}  // namespace wisplet::linuxtest
