// The box is moved once, when it is first activated, by a hook of this thread that lives only
// while the box is open; a mark on the box keeps a later activation from moving it back after
// the user has moved it.
#include "platform/win32/centred_message_box.h"

#include <cwchar>

namespace wisplet::win32 {
namespace {

constexpr wchar_t kCentredMark[] = L"WispletCentred";

void CentreOnPrimary(HWND box) {
  const HMONITOR primary = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  RECT rect{};
  if (!GetMonitorInfoW(primary, &monitor) || !GetWindowRect(box, &rect)) return;
  const RECT& m = monitor.rcMonitor;
  const LONG left = m.left + (m.right - m.left - (rect.right - rect.left)) / 2;
  const LONG top = m.top + (m.bottom - m.top - (rect.bottom - rect.top)) / 2;
  SetWindowPos(box, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool IsMessageBox(HWND window) {
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  return std::wcscmp(name, L"#32770") == 0;
}

LRESULT CALLBACK CentreBoxes(int code, WPARAM wParam, LPARAM lParam) {
  const HWND window = reinterpret_cast<HWND>(wParam);
  if (code == HCBT_ACTIVATE && IsMessageBox(window) && GetPropW(window, kCentredMark) == nullptr) {
    SetPropW(window, kCentredMark, window);
    CentreOnPrimary(window);
  } else if (code == HCBT_DESTROYWND && IsMessageBox(window)) {
    RemovePropW(window, kCentredMark);
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

}  // namespace

int MessageBoxOnPrimary(const wchar_t* text, const wchar_t* title, UINT flags) {
  const HHOOK hook = SetWindowsHookExW(WH_CBT, CentreBoxes, nullptr, GetCurrentThreadId());
  const int result = MessageBoxW(nullptr, text, title, flags);
  if (hook != nullptr) UnhookWindowsHookEx(hook);
  return result;
}

}  // namespace wisplet::win32
