// What every Linux backend's start of the mascot shares before it opens its display: the
// program folder's one-copy lock, and the lines the start says on the terminal.
#pragma once

#include <optional>
#include <string>

#include "platform/host/instance_lock.h"

namespace wisplet::host {

// Takes the program folder's one-copy lock into lock. nullopt when the run goes on: the lock
// is held, or cannot be had (a read-only folder), which is said on standard error. The exit
// status when another copy already runs for the folder, which is said on standard output.
std::optional<int> TakeRunLock(const std::string& folder, InstanceLock& lock);

// The line for a display that cannot be opened: display is the name tried, empty where none
// is set. Wayland is named only in a Wayland session ($WAYLAND_DISPLAY set), where XWayland is
// what is missing.
std::string CannotOpenDisplayLine(const std::string& display);

}  // namespace wisplet::host
