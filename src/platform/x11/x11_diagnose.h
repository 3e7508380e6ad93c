// wisplet --diagnose: what the program finds on the display, one fact a line, for a user to
// send with a report of a drawing fault. Opens the display and nothing else: no lock, no window.
#pragma once

#include "platform/linux_desktop/command_line.h"

namespace wisplet::platform::x11 {

// Prints the facts on stdout; 0, or 1 when the display cannot be opened (after what is known
// without it).
int Diagnose(const linux_desktop::CommandLine& line);

}  // namespace wisplet::platform::x11
