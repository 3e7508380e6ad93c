// --diagnose on the wayland backend: what the compositor offers, one fact a line, found the way
// the backend finds it when the program starts. Makes no surface.
#pragma once

#include "core/desktop_settings.h"
#include "platform/wayland/wayland_display.h"

namespace wisplet::platform::wayland {

// Prints the outputs, the primary one and why, the work area, the drawing scale and the globals
// used, on stdout.
void Diagnose(const Display& display, const DesktopSettings& settings);

}  // namespace wisplet::platform::wayland
