// The Linux start's one-copy lock and its lines.
#include "platform/host/linux_start.h"

#include <cstdio>
#include <cstdlib>

#include "platform/host/exit_status.h"
#include "platform/host/terminal.h"

namespace wisplet::host {

// The lock goes into the caller's object, which must live as long as the run, since the lock is
// released with its last copy. Only another running copy stops the start, with a success status; a
// lock that cannot be had costs a complaint and nothing more.
std::optional<int> TakeRunLock(const std::string& folder, InstanceLock& lock) {
  lock = InstanceLock::Take(folder);
  switch (lock.status()) {
    case InstanceLock::Status::Held: return std::nullopt;
    case InstanceLock::Status::HeldByAnother: {
      const std::string line = "WISPLET is already running for " + OneLine(folder) + "\n";
      std::fputs(line.c_str(), stdout);
      std::fflush(stdout);
      return kExitOk;
    }
    case InstanceLock::Status::Unavailable:
      Complain("running without the lock that keeps a second copy from starting for " + folder +
               ": " + lock.reason());
      return std::nullopt;
  }
  // Each status returns above; this ends the function for a value outside the enum.
  return std::nullopt;
}

std::string CannotOpenDisplayLine(const std::string& display) {
  std::string line = display.empty() ? "cannot open the X display: DISPLAY is not set"
                                     : "cannot open the X display " + display;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset, as an empty display does above.
  if (wayland != nullptr && *wayland != '\0')
    line += "; in a Wayland session the program needs XWayland";
  return line;
}

}  // namespace wisplet::host
