// The Linux desktop program: its command line, then the x11 backend and the program on top.
#include "core/desktop_settings.h"
#include "core/program.h"
#include "platform/host/exit_status.h"
#include "platform/x11/before_display.h"
#include "platform/x11/command_line.h"
#include "platform/x11/x11_platform.h"

int main(int argc, char** argv) {
  namespace x11 = wisplet::platform::x11;
  // Read before the display is opened, so that the commands that need no display run
  // without one.
  const x11::CommandLine line = x11::ParseCommandLine({argv + 1, argv + argc});
  if (const std::optional<int> status = x11::RunCommandWithoutDisplay(line)) return *status;
  wisplet::host::InstanceLock runLock;  // held for the whole run
  const x11::StartedFolder started = x11::StartInProgramFolder(line, runLock);
  if (started.exitStatus) return *started.exitStatus;
  if (!x11::CheckDisplay(line)) return wisplet::host::kExitFailed;
  const std::string& folder = started.path;

  // Wayland lets no client place its windows: the program goes through XWayland (DISPLAY).
  x11::X11Platform platform(wisplet::ReadDesktopSettings(folder), folder);
  wisplet::Program program(platform);
  program.Start();
  return platform.RunEventLoop();
}
