// Another program's window for the full-screen tests: it lies over the primary monitor in the
// way its argument names, takes the foreground, and stays until it is closed (or 60 s pass).
//   wisplet_cover_window borderless | caption | maximized | short
#include <windows.h>

#include <cwchar>

namespace {

constexpr wchar_t kClass[] = L"WispletCoverWindow";

LRESULT CALLBACK CoverProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DESTROY || (message == WM_TIMER && wParam == 1)) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR arguments, int) {
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = CoverProc;
  windowClass.hInstance = instance;
  windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszClassName = kClass;
  RegisterClassW(&windowClass);

  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoW(primary, &monitor);
  const RECT m = monitor.rcMonitor;
  const bool caption = std::wcscmp(arguments, L"caption") == 0;
  const bool maximized = std::wcscmp(arguments, L"maximized") == 0;
  const int shortBy = std::wcscmp(arguments, L"short") == 0 ? 1 : 0;
  const DWORD style = caption ? WS_OVERLAPPEDWINDOW : WS_POPUP;
  HWND hwnd = CreateWindowExW(0, kClass, L"cover", style, m.left, m.top, m.right - m.left - shortBy,
                              m.bottom - m.top, nullptr, nullptr, instance, nullptr);
  if (hwnd == nullptr) return 1;
  ShowWindow(hwnd, maximized ? SW_SHOWMAXIMIZED : SW_SHOW);
  SetForegroundWindow(hwnd);
  SetTimer(hwnd, 1, 60000, nullptr);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return 0;
}
