// The rule that sends the characters aside for a full-screen program.
#include "platform/foreground_rule.h"

namespace wisplet::platform {

bool FullScreenProgramInFront(const ForegroundFacts& facts) {
  if (!facts.present || facts.ownProcess || facts.desktop || !facts.onPrimaryMonitor) return false;
  if (facts.shellReportsFullScreen) return true;
  return !facts.maximized && !facts.caption && !facts.sizingFrame &&
         facts.rect == facts.primaryMonitor;
}

}  // namespace wisplet::platform
