// Which backend the Linux program runs on: wayland where WAYLAND_DISPLAY names a compositor that
// offers the layer shell, else x11 (through XWayland in a Wayland session); --backend forces
// one. The choice is made once the program folder's lock is held, and the compositor's
// connection it opened is the one the wayland backend goes on with.
#pragma once

#include <string>

#include "platform/linux_desktop/command_line.h"

namespace wisplet::platform::linux_desktop {

// Chooses the backend and runs the mascot on it from the program folder; the exit status.
// A forced backend that cannot run, or no display to use, is one line on stderr and status 1.
int RunOnChosenBackend(const CommandLine& line, const std::string& folder);

// --diagnose: which backend would run and why, then what that backend finds; no lock, no
// window or surface. 0, or 1 when neither a Wayland nor an X display can be used.
int DiagnoseChosenBackend(const CommandLine& line);

}  // namespace wisplet::platform::linux_desktop
