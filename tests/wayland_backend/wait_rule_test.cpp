// When the wayland backend's loop sleeps on its timer alone, leaving what the compositor sends
// in the socket until that wake-up, and when it waits on the socket as events come.
#include <gtest/gtest.h>

#include "platform/wayland/wayland_wait_rule.h"

namespace wisplet::platform::wayland {
namespace {

constexpr std::int64_t kMs = 1'000'000;

struct WaitCase {
  const char* what;
  LoopState state;
  bool timerAlone;
};

LoopState DueIn(std::optional<std::int64_t> ns) {
  LoopState s;
  s.timerInNs = ns;
  return s;
}
LoopState With(bool LoopState::*flag) {
  LoopState s = DueIn(20 * kMs);
  s.*flag = true;
  return s;
}

TEST(WaitRuleTest, SleepsOnTheTimerOnlyWhenNothingWaitsForTheSocket) {
  const WaitCase cases[] = {
      {"a motion tick due soon", DueIn(20 * kMs), true},
      {"a whole tick of the motion away, fired early", DueIn(kTimerAloneWithinNs), true},
      {"a timer overdue", DueIn(-3 * kMs), true},
      {"the next timer far off", DueIn(kTimerAloneWithinNs + 1), false},
      {"no timer running (the characters stand aside)", DueIn(std::nullopt), false},
      {"the pointer on a character", With(&LoopState::pointerOnOurs), false},
      {"the keyboard on the badge", With(&LoopState::keyboardOnOurs), false},
      {"a menu or dialog open", With(&LoopState::menuOrDialogOpen), false},
      {"a drag going on", With(&LoopState::dragging), false},
      {"the socket full", With(&LoopState::sendBlocked), false},
      {"presses on the characters' subsurfaces alone", With(&LoopState::pressesOnSubsurfaces), false},
  };
  for (const WaitCase& c : cases) EXPECT_EQ(WaitsForTimerAlone(c.state), c.timerAlone) << c.what;
}

}  // namespace
}  // namespace wisplet::platform::wayland
