// The Linux desktop program: its command line, then the x11 backend and the program on top.
#include "core/desktop_settings.h"
#include "core/program.h"
#include "platform/host/exit_status.h"
#include "platform/host/linux_start.h"
#include "platform/host/pack_import.h"
#include "platform/x11/before_display.h"
#include "platform/x11/command_line.h"
#include "platform/x11/x11_platform.h"

int main(int argc, char** argv) {
  namespace x11 = wisplet::platform::x11;
  // Read before the display is opened, so that the commands that need no display run
  // without one.
  const x11::CommandLine line = x11::ParseCommandLine({argv + 1, argv + argc});
  if (const std::optional<int> status = x11::RunCommandWithoutDisplay(line)) return *status;
  // One copy per program folder: only the mascot's run takes the lock, every other action has
  // been carried out above. It is taken before the display is opened, so that a second copy
  // ends at once, display or none; and under the set-up lock, so that the copy that set the
  // folder up is the one that runs.
  std::optional<x11::ChosenFolder> chosen = x11::ChooseProgramFolder(line);
  if (!chosen) return wisplet::host::kExitFailed;
  wisplet::host::InstanceLock runLock;
  if (const std::optional<int> status = wisplet::host::TakeRunLock(chosen->path, runLock))
    return *status;
  chosen->setupLock.Release();
  // What an import killed midway left there; only a running copy may look, and this is it.
  wisplet::host::RemoveStaleImports(chosen->path);
  if (!x11::CheckDisplay(line)) return wisplet::host::kExitFailed;
  const std::string& folder = chosen->path;

  // Wayland lets no client place its windows: the program goes through XWayland (DISPLAY).
  x11::X11Platform platform(wisplet::ReadDesktopSettings(folder), folder);
  wisplet::Program program(platform);
  program.Start();
  return platform.RunEventLoop();
}
