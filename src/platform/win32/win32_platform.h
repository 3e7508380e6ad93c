// The win32 backend: the program's windows, timers, menus, message boxes, dialog and pictures
// on Windows' user32 and gdi32, Unicode throughout.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "core/desktop_settings.h"
#include "platform/win32/device_pixels.h"
#include "platform/win32/picture_decoder.h"
#include "platform/win32/scaled_region.h"
#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

class Win32Platform : public platform::Platform {
 public:
  // instance holds the executable's resources (the badge's face, the icon); settings are the
  // program settings file's start-up keys (full-screen programs, drawing scale).
  explicit Win32Platform(HINSTANCE instance, const DesktopSettings& settings = {});
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

  void SetEventSink(platform::EventSink* sink) override { sink_ = sink; }

  platform::WindowId CreateWindow(platform::WindowKind kind) override;
  void DestroyWindow(platform::WindowId window) override;
  void MoveWindow(platform::WindowId window, double left, double top, double width,
                  double height) override;
  void SetLeft(platform::WindowId window, double left) override;
  void SetTop(platform::WindowId window, double top) override;
  void SetWidth(platform::WindowId window, double width) override;
  void SetHeight(platform::WindowId window, double height) override;
  double Left(platform::WindowId window) override;
  double Top(platform::WindowId window) override;
  double Width(platform::WindowId window) override;
  double Height(platform::WindowId window) override;
  void ShowWindow(platform::WindowId window) override;
  std::unique_ptr<platform::Region> CreateRegion(const std::uint8_t* record,
                                                 std::uint32_t byteCount) override;
  bool SetWindowRegion(platform::WindowId window, std::unique_ptr<platform::Region> region) override;
  void SetWindowPicture(platform::WindowId window,
                        std::shared_ptr<platform::Picture> picture) override;
  bool SetTopmost(platform::WindowId window) override;
  void RunMoveLoop(platform::WindowId window) override;

  platform::TimerId CreateTimer() override;
  void DestroyTimer(platform::TimerId timer) override;
  void SetTimer(platform::TimerId timer, int intervalMs, bool enabled) override;

  void DoEvents() override;
  int RunEventLoop() override;
  using platform::Platform::EndProgram;
  [[noreturn]] void EndProgram(int exitStatus) override;

  std::optional<int> PopupMenu(const std::vector<platform::MenuEntry>& entries) override;
  void ShowMessage(const std::string& title, const std::string& text,
                   platform::MessageIcon icon) override;
  std::unique_ptr<platform::Dialog> CreateDialog(const platform::DialogModel& model) override;

  platform::DecodedPicture DecodePicture(const std::string& path) override;
  std::shared_ptr<platform::Picture> LoadBuiltinPicture(platform::BuiltinPicture which) override;

  float ScreenWidth() override;
  float ScreenHeight() override;
  float TwipsPerPixelX() override { return pixels_.twipsPerPixelX; }
  float TwipsPerPixelY() override { return pixels_.twipsPerPixelY; }
  int GetSystemMetrics(int index) override;
  int DrawingScale() override { return pixels_.scale; }

  std::string ProgramFolder() override;
  std::vector<std::string> ListSubfolders(const std::string& folder) override;
  std::vector<std::string> ListFiles(const std::string& folder, const std::string& patterns) override;

  std::uint64_t ClockTicks() override;

  // ---- for the backend's own parts and its tests
  HINSTANCE Instance() const { return instance_; }
  // The hidden top-level window that owns menus and the dialog and receives the timers.
  HWND OwnerWindow() const { return owner_; }
  HWND NativeWindow(platform::WindowId window) const;
  // Every window of the program now, for a modal box to disable.
  std::vector<HWND> ProgramWindows() const;
  // The program's icon at size × size pixels; the caller destroys it.
  HICON LoadProgramIcon(int size) const;
  // The program's twips per device pixel (its twips per pixel / the drawing scale), for what is
  // drawn at the real DPI but placed and measured by the program: the version dialog.
  float TwipsPerDevicePixelX() const { return pixels_.twipsPerPixelX / static_cast<float>(pixels_.scale); }
  float TwipsPerDevicePixelY() const { return pixels_.twipsPerPixelY / static_cast<float>(pixels_.scale); }
  // 1440 / the desktop's DPI: how the dialog's inside is laid out, whatever the drawing scale.
  float LayoutTwipsPerPixelX() const { return layoutTwipsPerPixelX_; }
  float LayoutTwipsPerPixelY() const { return layoutTwipsPerPixelY_; }
  // Looks at the foreground window now, as the check of every second does, and sends the
  // characters aside or brings them back.
  void CheckForeground();
  // While a full-screen program is in front: the characters hidden, the timers paused.
  bool Aside() const { return aside_; }

 private:
  struct WindowRecord {
    Win32Platform* platform = nullptr;
    platform::WindowId id = 0;
    platform::WindowKind kind = platform::WindowKind::Character;
    HWND hwnd = nullptr;
    bool shown = false;  // the program has shown it (it stays hidden while aside)
    std::shared_ptr<platform::Picture> picture;
  };
  struct TimerRecord {
    int interval = 0;
    bool enabled = false;
    bool running = false;  // a system timer is set for it
  };

  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK OwnerProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleWindowMessage(WindowRecord& record, UINT message, WPARAM wParam, LPARAM lParam);
  void Paint(WindowRecord& record);
  void Place(platform::WindowId window, const RECT& pixels);
  RECT PixelsOf(platform::WindowId window) const;
  WindowRecord* Find(platform::WindowId window) const;
  void FireTimer(platform::TimerId timer);
  // Sets or kills the system timer to match the record; restart sets a running one afresh.
  void UpdateSystemTimer(platform::TimerId id, TimerRecord& record, bool restart);
  void SetAside(bool aside);
  void PumpPending();

  HINSTANCE instance_;
  HWND owner_ = nullptr;
  platform::EventSink* sink_ = nullptr;
  DesktopSettings settings_;
  DevicePixels pixels_;
  float layoutTwipsPerPixelX_ = 15, layoutTwipsPerPixelY_ = 15;
  ScaledRegions scaledRegions_{1};
  bool aside_ = false;
  std::map<platform::WindowId, std::unique_ptr<WindowRecord>> windows_;
  std::map<platform::TimerId, TimerRecord> timers_;
  platform::WindowId lastPressed_ = 0;  // the window of the last mouse press
  platform::WindowId nextWindow_ = 1;
  platform::TimerId nextTimer_ = 1;
  PictureDecoder decoder_;
  bool comReady_ = false;
};

}  // namespace wisplet::win32
