// What the system says about the foreground window, read afresh at every check, for the rule
// that sends the characters aside while a full-screen program is in front.
#pragma once

#include "platform/foreground_rule.h"

namespace wisplet::win32 {

platform::ForegroundFacts ReadForegroundFacts();

}  // namespace wisplet::win32
