// The wayland backend's program, for now an executable of its own: the Linux command line and
// start-up as the x11 program has them (the one-copy lock among them), then the compositor,
// the backend and the program on top.
#include <cstdlib>
#include <string>

#include "core/desktop_settings.h"
#include "core/program.h"
#include "platform/host/exit_status.h"
#include "platform/host/terminal.h"
#include "platform/wayland/wayland_platform.h"
#include "platform/x11/before_display.h"
#include "platform/x11/command_line.h"

int main(int argc, char** argv) {
  namespace x11 = wisplet::platform::x11;
  namespace wayland = wisplet::platform::wayland;
  const x11::CommandLine line = x11::ParseCommandLine({argv + 1, argv + argc});
  if (const std::optional<int> status = x11::RunCommandWithoutDisplay(line)) return *status;
  // One copy per program folder, as for the x11 program: the lock before the compositor, so
  // that a second copy ends at once.
  wisplet::host::InstanceLock runLock;  // held for the whole run
  const x11::StartedFolder started = x11::StartInProgramFolder(line, runLock);
  if (started.exitStatus) return *started.exitStatus;

  auto display = std::make_unique<wayland::Display>();
  if (!display->Ok()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    wisplet::host::Complain(name != nullptr && *name != '\0'
                                ? "cannot connect to the Wayland compositor " + wisplet::host::OneLine(name)
                                : std::string("cannot connect to the Wayland compositor: WAYLAND_DISPLAY is not set"));
    return wisplet::host::kExitFailed;
  }
  if (display->LayerShell() == nullptr || display->Compositor() == nullptr ||
      display->Shm() == nullptr) {
    wisplet::host::Complain("the compositor offers no layer shell (zwlr_layer_shell_v1)");
    return wisplet::host::kExitFailed;
  }
  const std::string& folder = started.path;
  wayland::WaylandPlatform platform(std::move(display), wisplet::ReadDesktopSettings(folder), folder);
  wisplet::Program program(platform);
  program.Start();
  return platform.RunEventLoop();
}
