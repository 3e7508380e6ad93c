// The foreground window's process, monitor, styles and rectangle, the primary monitor's
// rectangle and the shell's notification state.
#include "platform/win32/foreground_facts.h"

#include <cwchar>

#include "platform/win32/win32_api.h"

#include <shellapi.h>  // after windows.h, which it needs

namespace wisplet::win32 {
namespace {

platform::ScreenRect ToScreenRect(const RECT& r) { return {r.left, r.top, r.right, r.bottom}; }

// The desktop's wallpaper and icons: the shell's window, or the worker windows it puts them in.
bool IsShellDesktop(HWND window) {
  if (window == GetShellWindow() || window == GetDesktopWindow()) return true;
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return std::wcscmp(name, L"WorkerW") == 0 || std::wcscmp(name, L"Progman") == 0;
}

bool ShellReportsFullScreen() {
  QUERY_USER_NOTIFICATION_STATE state{};
  if (FAILED(SHQueryUserNotificationState(&state))) return false;
  return state == QUNS_BUSY || state == QUNS_RUNNING_D3D_FULL_SCREEN ||
         state == QUNS_PRESENTATION_MODE;
}

}  // namespace

platform::ForegroundFacts ReadForegroundFacts() {
  platform::ForegroundFacts facts;
  // The primary monitor has the desktop's origin at its top-left corner.
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(primary, &monitor)) facts.primaryMonitor = ToScreenRect(monitor.rcMonitor);

  const HWND window = GetForegroundWindow();
  if (window == nullptr) return facts;
  facts.present = true;
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  facts.ownProcess = process == GetCurrentProcessId();
  facts.desktop = IsShellDesktop(window);
  facts.onPrimaryMonitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL) == primary;
  if (facts.ownProcess || facts.desktop || !facts.onPrimaryMonitor) return facts;
  facts.shellReportsFullScreen = ShellReportsFullScreen();
  facts.maximized = IsZoomed(window) != FALSE;
  const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
  facts.caption = (style & WS_CAPTION) == WS_CAPTION;
  facts.sizingFrame = (style & WS_THICKFRAME) != 0;
  RECT rect{};
  if (GetWindowRect(window, &rect)) facts.rect = ToScreenRect(rect);
  return facts;
}

}  // namespace wisplet::win32
