// What --diagnose prints on both Linux backends: one fact a line, rectangles as X geometry
// strings, and the program folder whose settings the run would read.
#pragma once

#include <string>

#include "core/desktop_settings.h"
#include "platform/linux_desktop/command_line.h"
#include "platform/monitors.h"

namespace wisplet::platform::linux_desktop {

// "name: value" on stdout.
void Fact(const char* name, const std::string& value);

// "1280x800+0+0", as X geometry strings give a rectangle.
std::string Place(const ScreenRect& r);

// Says which program folder's settings the run would read (--folder's, a portable copy's own,
// else the per-user one, made nowhere) and a Scale= in them; gives those settings.
DesktopSettings SayProgramFolder(const CommandLine& line);

}  // namespace wisplet::platform::linux_desktop
