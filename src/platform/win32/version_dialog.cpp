// The version dialog: a window of its own class with child controls, shown modally. Enter
// presses the default button (IsDialogMessage asks DM_GETDEFID), Esc finds no cancel button
// and does nothing, and the title bar's close button closes it.
#include "platform/win32/version_dialog.h"

#include <cmath>

#include "platform/host/wide_win32.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/twips.h"
#include "platform/win32/win32_platform.h"

namespace wisplet::win32 {
namespace {

constexpr wchar_t kDialogClass[] = L"WispletVersionDialog";
constexpr int kFirstControlId = 1000;  // clear of IDOK and IDCANCEL

}  // namespace

void VersionDialog::RegisterDialogClass(HINSTANCE instance) {
  WNDCLASSEXW dialogClass{};
  dialogClass.cbSize = sizeof dialogClass;
  dialogClass.lpfnWndProc = VersionDialog::DialogProc;
  dialogClass.hInstance = instance;
  dialogClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  dialogClass.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
  dialogClass.lpszClassName = kDialogClass;
  RegisterClassExW(&dialogClass);  // already registered on later dialogs
}

VersionDialog::VersionDialog(Win32Platform& platform, const platform::DialogModel& model)
    : platform_(platform) {
  RegisterDialogClass(platform.Instance());
  // The inside is laid out at the desktop's real DPI, whatever the drawing scale, so that the
  // labels fit the fonts the system draws them in.
  const float tppX = platform.LayoutTwipsPerPixelX(), tppY = platform.LayoutTwipsPerPixelY();
  DWORD style = WS_POPUP | WS_CAPTION | WS_CLIPCHILDREN;
  if (model.closeButton) style |= WS_SYSMENU;
  if (!model.fixedFrame) style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
  // Topmost, above the characters, which stay above every window that is not: a dialog partly
  // under a character would leave its OK button out of reach.
  const DWORD exStyle =
      WS_EX_CONTROLPARENT | WS_EX_TOPMOST | (model.showInTaskbar ? WS_EX_APPWINDOW : 0);
  RECT outer{0, 0, TwipsToPixels(model.clientWidth, tppX), TwipsToPixels(model.clientHeight, tppY)};
  AdjustWindowRectEx(&outer, style, FALSE, exStyle);
  // Owned by the hidden owner window, so it gets no taskbar button of its own.
  hwnd_ = CreateWindowExW(exStyle, kDialogClass, host::Widen(model.caption).c_str(), style, 0, 0,
                          outer.right - outer.left, outer.bottom - outer.top,
                          model.showInTaskbar ? nullptr : platform.OwnerWindow(), nullptr,
                          platform.Instance(), this);
  if (hwnd_ == nullptr) return;

  bigIcon_ = platform.LoadProgramIcon(::GetSystemMetrics(SM_CXICON));
  smallIcon_ = platform.LoadProgramIcon(::GetSystemMetrics(SM_CXSMICON));
  if (bigIcon_ != nullptr) SendMessageW(hwnd_, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
  if (smallIcon_ != nullptr) SendMessageW(hwnd_, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));

  int id = kFirstControlId;
  for (const platform::DialogControl& control : model.controls) AddControl(control, id++);
}

VersionDialog::~VersionDialog() {
  if (hwnd_ != nullptr) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    ::DestroyWindow(hwnd_);
  }
  for (HFONT font : fonts_) DeleteObject(font);
  if (bigIcon_ != nullptr) DestroyIcon(bigIcon_);
  if (smallIcon_ != nullptr) DestroyIcon(smallIcon_);
}

HFONT VersionDialog::FontFor(const platform::DialogFont& font) {
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  // A negative height asks for the character height (points, not cell height), as a form's
  // font size means.
  const int height = -static_cast<int>(std::lround(font.points * dpi / 72.0));
  HFONT handle = CreateFontW(height, 0, 0, 0, font.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                             host::Widen(font.face).c_str());
  if (handle != nullptr) fonts_.push_back(handle);
  return handle;
}

void VersionDialog::AddControl(const platform::DialogControl& control, int id) {
  const float tppX = platform_.LayoutTwipsPerPixelX(), tppY = platform_.LayoutTwipsPerPixelY();
  const int left = TwipsToPixels(control.left, tppX), top = TwipsToPixels(control.top, tppY);
  const int width = TwipsToPixels(control.width, tppX), height = TwipsToPixels(control.height, tppY);
  using Kind = platform::DialogControl::Kind;
  if (control.kind == Kind::Line) {
    lines_.push_back(Line{{left, top}, {left + width, top + height}, control.colour,
                          std::max(1, control.thicknessPixels)});
    return;
  }
  const wchar_t* className = control.kind == Kind::Button ? L"BUTTON" : L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (control.kind == Kind::Button) {
    style |= WS_TABSTOP | (control.isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    if (control.isDefault) defaultId_ = id;
    if (control.closesDialog) closingIds_.push_back(id);
  } else if (control.kind == Kind::Image) {
    style |= SS_ICON | SS_REALSIZEIMAGE;
  } else {
    style |= SS_LEFT;
  }
  const std::wstring text = control.kind == Kind::Image ? L"" : host::Widen(control.text);
  HWND child = CreateWindowExW(0, className, text.c_str(), style, left, top, width, height, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               platform_.Instance(), nullptr);
  if (child == nullptr) return;
  if (control.kind == Kind::Image) {
    if (bigIcon_ != nullptr) SendMessageW(child, STM_SETICON, reinterpret_cast<WPARAM>(bigIcon_), 0);
  } else if (HFONT font = FontFor(control.font)) {
    SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
}

// The outer size and place in the program's twips, counted in device pixels (at a drawing
// scale s, s device pixels make one of the program's), so that the program centres it exactly.
float VersionDialog::OuterWidth() {
  RECT rect{};
  GetWindowRect(hwnd_, &rect);
  return static_cast<float>(rect.right - rect.left) * platform_.TwipsPerDevicePixelX();
}

float VersionDialog::OuterHeight() {
  RECT rect{};
  GetWindowRect(hwnd_, &rect);
  return static_cast<float>(rect.bottom - rect.top) * platform_.TwipsPerDevicePixelY();
}

void VersionDialog::SetLeft(float twips) {
  RECT rect{};
  GetWindowRect(hwnd_, &rect);
  SetWindowPos(hwnd_, nullptr, TwipsToPixels(twips, platform_.TwipsPerDevicePixelX()), rect.top, 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void VersionDialog::SetTop(float twips) {
  RECT rect{};
  GetWindowRect(hwnd_, &rect);
  SetWindowPos(hwnd_, nullptr, rect.left, TwipsToPixels(twips, platform_.TwipsPerDevicePixelY()), 0,
               0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void VersionDialog::ShowModal() {
  if (hwnd_ == nullptr) return;
  ModalScope modal(platform_.ProgramWindows());
  open_ = true;
  ::ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  if (defaultId_ != 0) SetFocus(GetDlgItem(hwnd_, defaultId_));
  MSG msg;
  while (open_) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(msg.wParam));  // for the outer loop
      break;
    }
    if (!IsDialogMessageW(hwnd_, &msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  open_ = false;
  // The other windows come back before this one hides, so activation returns to them.
  modal.Restore();
  ::ShowWindow(hwnd_, SW_HIDE);
}

void VersionDialog::Close() { open_ = false; }

LRESULT CALLBACK VersionDialog::DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* created = static_cast<VersionDialog*>(reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
    created->hwnd_ = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
  }
  auto* self = reinterpret_cast<VersionDialog*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return self->Handle(message, wParam, lParam);
}

LRESULT VersionDialog::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case DM_GETDEFID:
      return defaultId_ != 0 ? MAKELRESULT(defaultId_, DC_HASDEFID) : 0;
    case WM_COMMAND: {
      // Esc arrives as IDCANCEL, which no control has: the dialog stays open.
      const int id = LOWORD(wParam);
      for (int closing : closingIds_) {
        if (closing == id) Close();
      }
      return 0;
    }
    case WM_CLOSE:
      Close();
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      HDC dc = BeginPaint(hwnd_, &paint);
      for (const Line& line : lines_) {
        HPEN pen = CreatePen(PS_SOLID, line.thickness, line.colour);
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, line.from.x, line.from.y, nullptr);
        LineTo(dc, line.to.x, line.to.y);
        SelectObject(dc, old);
        DeleteObject(pen);
      }
      EndPaint(hwnd_, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd_, message, wParam, lParam);
  }
}

}  // namespace wisplet::win32
