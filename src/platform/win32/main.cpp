// wisplet.exe's entry point: the one-copy lock, the win32 platform, the program on it, and the
// event loop.
#include "platform/win32/win32_api.h"

#include <commctrl.h>

#include "core/desktop_settings.h"
#include "core/program.h"
#include "platform/host/exit_status.h"
#include "platform/host/host.h"
#include "platform/host/instance_lock.h"
#include "platform/win32/win32_platform.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
  // One copy per program folder: a second one ends before it makes any window. The lock is
  // held until the process ends.
  const wisplet::host::InstanceLock lock =
      wisplet::host::InstanceLock::Take(wisplet::host::ExecutableFolder());
  if (lock.status() == wisplet::host::InstanceLock::Status::HeldByAnother)
    return wisplet::host::kExitOk;

  // The manifest asks for the version 6 common controls (themed buttons in the dialog).
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);

  wisplet::win32::Win32Platform platform(
      instance, wisplet::ReadDesktopSettings(wisplet::host::ExecutableFolder()));
  wisplet::Program program(platform);
  program.Start();
  return platform.RunEventLoop();
}
