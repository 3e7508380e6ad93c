// The Linux desktop program: its command line, the program folder and its lock, then the
// backend the desktop calls for (x11 or wayland) and the program on top.
#include "platform/host/instance_lock.h"
#include "platform/linux_desktop/backend_choice.h"
#include "platform/linux_desktop/before_display.h"
#include "platform/linux_desktop/command_line.h"

int main(int argc, char** argv) {
  namespace linux_desktop = wisplet::platform::linux_desktop;
  // Read before any display is opened, so that the commands that need none run without one.
  const linux_desktop::CommandLine line = linux_desktop::ParseCommandLine({argv + 1, argv + argc});
  if (const std::optional<int> status = linux_desktop::RunCommandWithoutDisplay(line))
    return *status;
  // Opens the display itself, and starts nothing: no lock, no window, no folder made.
  if (line.action == linux_desktop::CommandLine::Action::Diagnose)
    return linux_desktop::DiagnoseChosenBackend(line);
  // One copy per program folder: the lock before the display, so that a second copy ends at
  // once, display or none.
  wisplet::host::InstanceLock runLock;  // held for the whole run
  const linux_desktop::StartedFolder started = linux_desktop::StartInProgramFolder(line, runLock);
  if (started.exitStatus) return *started.exitStatus;
  return linux_desktop::RunOnChosenBackend(line, started.path);
}
