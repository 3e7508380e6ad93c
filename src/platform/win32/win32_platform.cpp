// The win32 backend's windows, timers, event loop, screen and files. Menus, the dialog and
// picture decoding live in files of their own.
#include "platform/win32/win32_platform.h"

#include <objbase.h>

#include <cstring>

#include "platform/host/host.h"
#include "platform/host/wide_win32.h"
#include "platform/region_data.h"
#include "platform/win32/centred_message_box.h"
#include "platform/win32/foreground_facts.h"
#include "platform/win32/modal_scope.h"
#include "platform/win32/popup_menu.h"
#include "platform/win32/resource_ids.h"
#include "platform/win32/twips.h"
#include "platform/win32/version_dialog.h"
#include "platform/win32/win32_picture.h"
#include "platform/win32/win32_region.h"

namespace wisplet::win32 {
namespace {

constexpr wchar_t kWindowClass[] = L"WispletWindow";
constexpr wchar_t kOwnerClass[] = L"WispletOwner";
// The owner window's timer for the foreground check, once a second. The program's timers take
// the numbers from 1 up and would need four billion timers to reach it.
constexpr UINT_PTR kForegroundCheckTimer = 0xFFFFFFFF;
constexpr UINT kForegroundCheckMs = 1000;

// The shift state of a mouse press as the program's handlers take it: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftState(WPARAM keys) {
  int shift = 0;
  if (keys & MK_SHIFT) shift |= 1;
  if (keys & MK_CONTROL) shift |= 2;
  if (GetKeyState(VK_MENU) < 0) shift |= 4;
  return shift;
}

int LogicalDpi(int index) {
  HDC screen = GetDC(nullptr);
  const int dpi = screen != nullptr ? GetDeviceCaps(screen, index) : 96;
  if (screen != nullptr) ReleaseDC(nullptr, screen);
  return dpi > 0 ? dpi : 96;
}

}  // namespace

Win32Platform::Win32Platform(HINSTANCE instance, const DesktopSettings& settings)
    : instance_(instance), settings_(settings) {
  comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
  const int dpiY = LogicalDpi(LOGPIXELSY);
  layoutTwipsPerPixelX_ = 1440.0f / static_cast<float>(LogicalDpi(LOGPIXELSX));
  layoutTwipsPerPixelY_ = 1440.0f / static_cast<float>(dpiY);
  // The system DPI, fixed for the run as the system's own for a system-aware program. At a
  // scale of 2 or more the program sees a 96-DPI screen of fewer, larger pixels.
  pixels_.scale = ChooseDrawingScale(settings_, dpiY);
  pixels_.twipsPerPixelX = pixels_.scale >= 2 ? 15.0f : layoutTwipsPerPixelX_;
  pixels_.twipsPerPixelY = pixels_.scale >= 2 ? 15.0f : layoutTwipsPerPixelY_;
  scaledRegions_ = ScaledRegions(pixels_.scale);

  // A second platform in one process (the tests make several) finds the classes registered.
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance_;
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = kWindowClass;
  RegisterClassExW(&windowClass);
  WNDCLASSEXW ownerClass{};
  ownerClass.cbSize = sizeof ownerClass;
  ownerClass.lpfnWndProc = OwnerProc;
  ownerClass.hInstance = instance_;
  ownerClass.lpszClassName = kOwnerClass;
  RegisterClassExW(&ownerClass);

  owner_ = CreateWindowExW(WS_EX_TOOLWINDOW, kOwnerClass, L"WISPLET", WS_POPUP, 0, 0, 0, 0,
                           nullptr, nullptr, instance_, this);
  if (owner_ != nullptr && !settings_.showOverFullScreen)
    ::SetTimer(owner_, kForegroundCheckTimer, kForegroundCheckMs, nullptr);
}

Win32Platform::~Win32Platform() {
  for (auto& [id, timer] : timers_) {
    if (timer.running) KillTimer(owner_, id);
  }
  KillTimer(owner_, kForegroundCheckTimer);
  for (auto& [id, record] : windows_) {
    SetWindowLongPtrW(record->hwnd, GWLP_USERDATA, 0);
    ::DestroyWindow(record->hwnd);
  }
  windows_.clear();
  if (owner_ != nullptr) ::DestroyWindow(owner_);
  if (comReady_) CoUninitialize();
}

// ---- windows

platform::WindowId Win32Platform::CreateWindow(platform::WindowKind kind) {
  auto record = std::make_unique<WindowRecord>();
  record->platform = this;
  record->id = nextWindow_++;
  record->kind = kind;
  // Borderless popups; a tool window has no taskbar button.
  record->hwnd = CreateWindowExW(WS_EX_TOOLWINDOW, kWindowClass, L"WISPLET",
                                 WS_POPUP | WS_CLIPCHILDREN, 0, 0, 0, 0, nullptr, nullptr,
                                 instance_, nullptr);
  if (record->hwnd == nullptr) return 0;
  SetWindowLongPtrW(record->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(record.get()));
  const platform::WindowId id = record->id;
  windows_.emplace(id, std::move(record));
  return id;
}

void Win32Platform::DestroyWindow(platform::WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  std::unique_ptr<WindowRecord> record = std::move(it->second);
  windows_.erase(it);
  SetWindowLongPtrW(record->hwnd, GWLP_USERDATA, 0);
  ::DestroyWindow(record->hwnd);
}

Win32Platform::WindowRecord* Win32Platform::Find(platform::WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : it->second.get();
}

HWND Win32Platform::NativeWindow(platform::WindowId window) const {
  WindowRecord* record = Find(window);
  return record != nullptr ? record->hwnd : nullptr;
}

std::vector<HWND> Win32Platform::ProgramWindows() const {
  std::vector<HWND> result;
  for (const auto& [id, record] : windows_) result.push_back(record->hwnd);
  return result;
}

RECT Win32Platform::PixelsOf(platform::WindowId window) const {
  RECT rect{};
  if (WindowRecord* record = Find(window)) GetWindowRect(record->hwnd, &rect);
  return rect;
}

void Win32Platform::Place(platform::WindowId window, const RECT& pixels) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  SetWindowPos(record->hwnd, nullptr, pixels.left, pixels.top, pixels.right - pixels.left,
               pixels.bottom - pixels.top, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER);
}

void Win32Platform::MoveWindow(platform::WindowId window, double left, double top, double width,
                               double height) {
  RECT rect;
  rect.left = pixels_.FromTwipsX(left);
  rect.top = pixels_.FromTwipsY(top);
  rect.right = rect.left + std::max(0, pixels_.FromTwipsX(width));
  rect.bottom = rect.top + std::max(0, pixels_.FromTwipsY(height));
  Place(window, rect);
}

void Win32Platform::SetLeft(platform::WindowId window, double left) {
  RECT rect = PixelsOf(window);
  const LONG width = rect.right - rect.left;
  rect.left = pixels_.FromTwipsX(left);
  rect.right = rect.left + width;
  Place(window, rect);
}

void Win32Platform::SetTop(platform::WindowId window, double top) {
  RECT rect = PixelsOf(window);
  const LONG height = rect.bottom - rect.top;
  rect.top = pixels_.FromTwipsY(top);
  rect.bottom = rect.top + height;
  Place(window, rect);
}

void Win32Platform::SetWidth(platform::WindowId window, double width) {
  RECT rect = PixelsOf(window);
  rect.right = rect.left + std::max(0, pixels_.FromTwipsX(width));
  Place(window, rect);
}

void Win32Platform::SetHeight(platform::WindowId window, double height) {
  RECT rect = PixelsOf(window);
  rect.bottom = rect.top + std::max(0, pixels_.FromTwipsY(height));
  Place(window, rect);
}

double Win32Platform::Left(platform::WindowId window) { return pixels_.TwipsX(PixelsOf(window).left); }
double Win32Platform::Top(platform::WindowId window) { return pixels_.TwipsY(PixelsOf(window).top); }
double Win32Platform::Width(platform::WindowId window) {
  const RECT rect = PixelsOf(window);
  return pixels_.TwipsX(rect.right - rect.left);
}
double Win32Platform::Height(platform::WindowId window) {
  const RECT rect = PixelsOf(window);
  return pixels_.TwipsY(rect.bottom - rect.top);
}

void Win32Platform::ShowWindow(platform::WindowId window) {
  WindowRecord* record = Find(window);
  if (record == nullptr || record->kind == platform::WindowKind::Hidden) return;
  record->shown = true;
  // A character shown while aside appears when the full-screen program leaves.
  if (aside_ && record->kind == platform::WindowKind::Character) return;
  ::ShowWindow(record->hwnd, SW_SHOW);
  UpdateWindow(record->hwnd);
}

std::unique_ptr<platform::Region> Win32Platform::CreateRegion(const std::uint8_t* record,
                                                              std::uint32_t byteCount) {
  // The same validation as every backend's; ExtCreateRegion gets only well-formed records.
  if (record == nullptr || !platform::ParseRegionData(record, byteCount)) return nullptr;
  if (pixels_.scale > 1) {
    // Each pixel of the shape is scale x scale device pixels; the list is scaled once per
    // record and kept, and the region built from it with the identity transform as below.
    const RGNDATA* scaled = scaledRegions_.Find(record, byteCount);
    if (scaled == nullptr) return nullptr;
    HRGN region = ExtCreateRegion(nullptr, scaled->rdh.dwSize + scaled->rdh.nRgnSize, scaled);
    if (region == nullptr) return nullptr;
    return std::make_unique<Win32Region>(region);
  }
  std::uint32_t count;
  std::memcpy(&count, record + 8, sizeof count);
  const std::size_t used = sizeof(RGNDATAHEADER) + static_cast<std::size_t>(count) * sizeof(RECT);
  // RGNDATA wants DWORD alignment, which a byte buffer does not promise.
  std::vector<DWORD> aligned((used + sizeof(DWORD) - 1) / sizeof(DWORD));
  std::memcpy(aligned.data(), record, used);
  HRGN region = ExtCreateRegion(nullptr, static_cast<DWORD>(used),
                                reinterpret_cast<const RGNDATA*>(aligned.data()));
  if (region == nullptr) return nullptr;
  return std::make_unique<Win32Region>(region);
}

bool Win32Platform::SetWindowRegion(platform::WindowId window,
                                    std::unique_ptr<platform::Region> region) {
  WindowRecord* record = Find(window);
  auto* native = dynamic_cast<Win32Region*>(region.get());
  if (record == nullptr || native == nullptr) return false;
  if (SetWindowRgn(record->hwnd, native->get(), TRUE) == 0) return false;
  native->Release();
  return true;
}

void Win32Platform::SetWindowPicture(platform::WindowId window,
                                     std::shared_ptr<platform::Picture> picture) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  record->picture = std::move(picture);
  // Painted with the next pass of the queue, together with the repaint the new shape asked
  // for, so that a frame change costs one paint.
  InvalidateRect(record->hwnd, nullptr, FALSE);
}

bool Win32Platform::SetTopmost(platform::WindowId window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return false;
  UINT flags = SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW;
  if (record->kind != platform::WindowKind::Hidden) record->shown = true;
  // Aside, a character joins the topmost band hidden and appears with the others.
  if (aside_ && record->kind == platform::WindowKind::Character) flags = SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE;
  return SetWindowPos(record->hwnd, HWND_TOPMOST, 0, 0, 0, 0, flags) != 0;
}

void Win32Platform::RunMoveLoop(platform::WindowId window) {
  WindowRecord* record = Find(window);
  if (record == nullptr) return;
  // As a press on a caption: the window system's own move loop, which returns when the left
  // button is released and dispatches timers meanwhile.
  ReleaseCapture();
  SendMessageW(record->hwnd, WM_NCLBUTTONDOWN, HTCAPTION, 0);
}

void Win32Platform::Paint(WindowRecord& record) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(record.hwnd, &paint);
  RECT client;
  GetClientRect(record.hwnd, &client);
  auto* picture = dynamic_cast<Win32Picture*>(record.picture.get());
  if (picture != nullptr && picture->Bitmap() != nullptr) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(memory, picture->Bitmap());
    const int scale = pixels_.scale;
    const int width = picture->Width() * scale, height = picture->Height() * scale;
    if (scale == 1) {
      BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    } else {
      // Every pixel a block of scale x scale device pixels with hard edges: a whole-number
      // enlargement that repeats pixels and mixes none.
      SetStretchBltMode(dc, COLORONCOLOR);
      StretchBlt(dc, 0, 0, width, height, memory, 0, 0, picture->Width(), picture->Height(), SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
    ExcludeClipRect(dc, 0, 0, width, height);
  }
  // Where no picture covers the window, its background colour shows, as on a form.
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  EndPaint(record.hwnd, &paint);
}

LRESULT CALLBACK Win32Platform::WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* record = reinterpret_cast<WindowRecord*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (record == nullptr) return DefWindowProcW(hwnd, message, wParam, lParam);
  return record->platform->HandleWindowMessage(*record, message, wParam, lParam);
}

LRESULT Win32Platform::HandleWindowMessage(WindowRecord& record, UINT message, WPARAM wParam,
                                           LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;  // WM_PAINT covers the whole window
    case WM_PAINT:
      Paint(record);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
      // A pressed character comes in front of the others, as the activation by a press puts a
      // window on top on Windows (Wine activates it without raising it).
      if (record.kind == platform::WindowKind::Character) {
        SetWindowPos(record.hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
      }
      if (sink_ == nullptr) return 0;
      const int button = message == WM_LBUTTONDOWN   ? platform::kButtonLeft
                         : message == WM_RBUTTONDOWN ? platform::kButtonRight
                                                     : platform::kButtonMiddle;
      // The handler may destroy this very window: nothing of the record is used after it.
      const platform::WindowId id = record.id;
      lastPressed_ = id;
      const float x = static_cast<float>(pixels_.ToProgram(static_cast<short>(LOWORD(lParam)))) *
                      pixels_.twipsPerPixelX;
      const float y = static_cast<float>(pixels_.ToProgram(static_cast<short>(HIWORD(lParam)))) *
                      pixels_.twipsPerPixelY;
      sink_->OnMouseDown(id, button, ShiftState(wParam), x, y);
      return 0;
    }
    default:
      return DefWindowProcW(record.hwnd, message, wParam, lParam);
  }
}

// ---- timers

platform::TimerId Win32Platform::CreateTimer() {
  const platform::TimerId id = nextTimer_++;
  timers_.emplace(id, TimerRecord{});
  return id;
}

void Win32Platform::DestroyTimer(platform::TimerId timer) {
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  if (it->second.running) KillTimer(owner_, timer);
  timers_.erase(it);
}

void Win32Platform::SetTimer(platform::TimerId timer, int intervalMs, bool enabled) {
  auto it = timers_.find(timer);
  if (it == timers_.end()) return;
  TimerRecord& record = it->second;
  const bool intervalChanged = record.interval != intervalMs;
  record.interval = intervalMs;
  record.enabled = enabled;
  UpdateSystemTimer(timer, record, intervalChanged);
}

void Win32Platform::UpdateSystemTimer(platform::TimerId id, TimerRecord& record, bool restart) {
  // Aside for a full-screen program, the animation and motion stand still.
  const bool run = record.enabled && record.interval > 0 && !aside_;
  if (!run) {
    // KillTimer also removes a WM_TIMER already waiting in the queue.
    if (record.running) KillTimer(owner_, id);
    record.running = false;
  } else if (!record.running || restart) {
    // Setting an existing timer again restarts its countdown from zero.
    record.running = ::SetTimer(owner_, id, static_cast<UINT>(record.interval), nullptr) != 0;
  }
}

void Win32Platform::FireTimer(platform::TimerId timer) {
  auto it = timers_.find(timer);
  if (it == timers_.end() || !it->second.running) {
    KillTimer(owner_, timer);
    return;
  }
  if (sink_ != nullptr) sink_->OnTimer(timer);
}

LRESULT CALLBACK Win32Platform::OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (message == WM_TIMER && self != nullptr) {
    if (wParam == kForegroundCheckTimer) {
      self->CheckForeground();
    } else {
      self->FireTimer(static_cast<platform::TimerId>(wParam));
    }
    return 0;
  }
  // The screen's size and the floor are read afresh at every tick; a full-screen game often
  // changes the resolution as it starts, so look at the foreground at once.
  if (message == WM_DISPLAYCHANGE && self != nullptr) self->CheckForeground();
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

// ---- full-screen programs

void Win32Platform::CheckForeground() {
  if (settings_.showOverFullScreen) return;
  SetAside(platform::FullScreenProgramInFront(ReadForegroundFacts()));
}

void Win32Platform::SetAside(bool aside) {
  if (aside == aside_) return;
  aside_ = aside;
  // Hidden and shown in place, with their shapes and pictures, their order kept; the badge
  // and the hidden picture store are left alone.
  const UINT flags = SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOOWNERZORDER |
                     (aside ? SWP_HIDEWINDOW : SWP_SHOWWINDOW);
  for (auto& [id, record] : windows_) {
    if (record->kind == platform::WindowKind::Character && record->shown)
      SetWindowPos(record->hwnd, nullptr, 0, 0, 0, 0, flags);
  }
  for (auto& [id, timer] : timers_) UpdateSystemTimer(id, timer, false);
}

// ---- events

void Win32Platform::PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the event loop, which ends on it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Platform::DoEvents() { PumpPending(); }

int Win32Platform::RunEventLoop() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got < 0) return 1;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void Win32Platform::EndProgram(int exitStatus) { ExitProcess(static_cast<UINT>(exitStatus)); }

// ---- menus, message boxes, the dialog

std::optional<int> Win32Platform::PopupMenu(const std::vector<platform::MenuEntry>& entries) {
  // The window just pressed (the badge) owns the menu: it has the keyboard focus already,
  // which a window manager gives only to a visible window, and the menu's keys need it.
  HWND owner = NativeWindow(lastPressed_);
  if (owner == nullptr || !IsWindowVisible(owner)) owner = owner_;
  return TrackPopupMenuAtCursor(entries, owner);
}

void Win32Platform::ShowMessage(const std::string& title, const std::string& text,
                                platform::MessageIcon icon) {
  ModalScope modal(ProgramWindows());
  UINT flags = MB_OK | MB_SETFOREGROUND | MB_TOPMOST;
  if (icon == platform::MessageIcon::Error) flags |= MB_ICONERROR;
  MessageBoxOnPrimary(host::Widen(text).c_str(), host::Widen(title).c_str(), flags);
}

std::unique_ptr<platform::Dialog> Win32Platform::CreateDialog(const platform::DialogModel& model) {
  return std::make_unique<VersionDialog>(*this, model);
}

// ---- pictures

platform::DecodedPicture Win32Platform::DecodePicture(const std::string& path) {
  return decoder_.Decode(path, static_cast<std::uint32_t>(GetSysColor(COLOR_BTNFACE)));
}

HICON Win32Platform::LoadProgramIcon(int size) const {
  return static_cast<HICON>(LoadImageW(instance_, MAKEINTRESOURCEW(WISPLET_IDI_PROGRAM),
                                       IMAGE_ICON, size, size, 0));
}

std::shared_ptr<platform::Picture> Win32Platform::LoadBuiltinPicture(platform::BuiltinPicture which) {
  if (which == platform::BuiltinPicture::ControlFace) {
    HBITMAP bitmap = static_cast<HBITMAP>(LoadImageW(
        instance_, MAKEINTRESOURCEW(WISPLET_IDB_CONTROL_FACE), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (bitmap == nullptr) return nullptr;
    BITMAP info{};
    GetObjectW(bitmap, sizeof info, &info);
    return std::make_shared<Win32Picture>(bitmap, info.bmWidth, std::abs(info.bmHeight));
  }
  // The icon as a picture box shows it: drawn over the button face, 32 × 32.
  constexpr int kSize = 32;
  HICON iconHandle = LoadProgramIcon(kSize);
  if (iconHandle == nullptr) return nullptr;
  std::vector<std::uint32_t> face(kSize * kSize, static_cast<std::uint32_t>(GetSysColor(COLOR_BTNFACE)));
  auto picture = Win32Picture::FromPixels(kSize, kSize, face);
  if (picture != nullptr) {
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, picture->Bitmap());
    DrawIconEx(memory, 0, 0, iconHandle, kSize, kSize, 0, nullptr, DI_NORMAL);
    SelectObject(memory, old);
    DeleteDC(memory);
  }
  DestroyIcon(iconHandle);
  return picture;
}

// ---- screen and system metrics

// The primary monitor, read afresh, in the program's pixels: device pixels / the drawing scale,
// rounded down (on a high-DPI screen the program sees the screen of a 96-DPI one).
float Win32Platform::ScreenWidth() {
  return static_cast<float>(::GetSystemMetrics(SM_CXSCREEN) / pixels_.scale) * pixels_.twipsPerPixelX;
}
float Win32Platform::ScreenHeight() {
  return static_cast<float>(::GetSystemMetrics(SM_CYSCREEN) / pixels_.scale) * pixels_.twipsPerPixelY;
}
// The floor metrics (full-screen client height, caption height) likewise.
int Win32Platform::GetSystemMetrics(int index) { return ::GetSystemMetrics(index) / pixels_.scale; }

// ---- files and folders, clock

std::string Win32Platform::ProgramFolder() { return host::ExecutableFolder(); }
std::vector<std::string> Win32Platform::ListSubfolders(const std::string& folder) {
  return host::ListSubfolders(folder);
}
std::vector<std::string> Win32Platform::ListFiles(const std::string& folder,
                                                  const std::string& patterns) {
  return host::ListFiles(folder, patterns);
}
std::uint64_t Win32Platform::ClockTicks() { return host::ClockTicks(); }

}  // namespace wisplet::win32
