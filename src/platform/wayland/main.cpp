// The wayland backend's program, for now an executable of its own: the Linux command line as
// the x11 program reads it, then the compositor, the backend and the program on top.
#include <cstdio>
#include <cstdlib>

#include "core/desktop_settings.h"
#include "core/program.h"
#include "platform/wayland/wayland_platform.h"
#include "platform/x11/before_qt.h"
#include "platform/x11/command_line.h"

int main(int argc, char** argv) {
  namespace x11 = wisplet::platform::x11;
  namespace wayland = wisplet::platform::wayland;
  const x11::CommandLine line = x11::ParseCommandLine({argv + 1, argv + argc});
  if (const std::optional<int> status = x11::RunCommandWithoutDisplay(line)) return *status;
  auto display = std::make_unique<wayland::Display>();
  if (!display->Ok()) {
    const char* name = std::getenv("WAYLAND_DISPLAY");
    std::fprintf(stderr, "wisplet: cannot connect to the Wayland compositor%s%s\n",
                 name != nullptr && *name != '\0' ? " " : ": WAYLAND_DISPLAY is not set",
                 name != nullptr ? name : "");
    return 1;
  }
  if (display->LayerShell() == nullptr || display->Compositor() == nullptr ||
      display->Shm() == nullptr) {
    std::fputs("wisplet: the compositor offers no layer shell (zwlr_layer_shell_v1)\n", stderr);
    return 1;
  }
  const std::optional<std::string> folder = x11::ChooseProgramFolder(line);
  if (!folder) return 1;
  wayland::WaylandPlatform platform(std::move(display), wisplet::ReadDesktopSettings(*folder), *folder);
  wisplet::Program program(platform);
  program.Start();
  return platform.RunEventLoop();
}
