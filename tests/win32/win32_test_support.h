// Helpers for the win32 backend tests: an event sink that forwards to the test, a wait that
// pumps messages, temporary folders, finding the modal windows the backend opens, pointer
// input, window shapes, and another process's window over the screen.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "platform/host/wide_win32.h"
#include "platform/win32/win32_api.h"
#include "platform/win32/win32_platform.h"

namespace wisplet::win32::testing {

class Sink : public platform::EventSink {
 public:
  std::function<void(platform::TimerId)> onTimer;
  std::function<void(platform::WindowId, int, int, float, float)> onMouseDown;
  void OnTimer(platform::TimerId timer) override {
    if (onTimer) onTimer(timer);
  }
  void OnMouseDown(platform::WindowId window, int button, int shift, float x, float y) override {
    if (onMouseDown) onMouseDown(window, button, shift, x, y);
  }
};

// Yields to the platform until done() holds or limitMs has passed; true if done() held.
inline bool PumpUntil(platform::Platform& platform, const std::function<bool()>& done,
                      int limitMs = 5000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    platform.DoEvents();
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  return true;
}

inline void PumpFor(platform::Platform& platform, int ms) {
  PumpUntil(platform, [] { return false; }, ms);
}

// A fresh folder under the temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder() {
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("wisplet-win32-test-" + std::to_string(GetCurrentProcessId()) + "-" +
             std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    // Read-only files left by a test would stop the removal.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
      SetFileAttributesW(entry.path().c_str(), FILE_ATTRIBUTE_NORMAL);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }
  std::string Utf8(const std::string& name = "") const {
    auto p = name.empty() ? path_ : path_ / std::filesystem::u8path(name);
    auto s = p.u8string();
    return std::string(s.begin(), s.end());
  }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / std::filesystem::u8path(name), std::ios::binary);
    out << bytes;
  }

 private:
  std::filesystem::path path_;
};

// The visible top-level windows of this thread with the given class name ("#32770" for a
// message box).
inline std::vector<HWND> ThreadWindowsOfClass(const wchar_t* className) {
  struct Search {
    const wchar_t* className;
    std::vector<HWND> found;
  } search{className, {}};
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND hwnd, LPARAM lParam) -> BOOL {
        auto* s = reinterpret_cast<Search*>(lParam);
        wchar_t name[64] = {};
        GetClassNameW(hwnd, name, 64);
        if (IsWindowVisible(hwnd) && std::wstring(name) == s->className) s->found.push_back(hwnd);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

inline std::wstring WindowText(HWND hwnd) {
  wchar_t text[512] = {};
  GetWindowTextW(hwnd, text, 512);
  return text;
}

// A key press as the keyboard would deliver it to the window with the focus.
inline void PressKey(HWND target, WPARAM key) {
  PostMessageW(target, WM_KEYDOWN, key, 1);
  PostMessageW(target, WM_KEYUP, key, 0xC0000001);
}

// Pointer input as the hardware would send it, in screen pixels; buttons are MOUSEEVENTF_ flags.
inline void SendPointer(int x, int y, DWORD buttons) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  const int width = GetSystemMetrics(SM_CXSCREEN) - 1, height = GetSystemMetrics(SM_CYSCREEN) - 1;
  input.mi.dx = MulDiv(x, 65535, width);
  input.mi.dy = MulDiv(y, 65535, height);
  input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | buttons;
  SendInput(1, &input, sizeof input);
}

// The window's shape as the window system holds it (GetWindowRgn, GetRegionData).
inline std::vector<RECT> ShapeOf(HWND hwnd) {
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  std::vector<RECT> rects;
  if (GetWindowRgn(hwnd, region) != ERROR) {
    const DWORD size = GetRegionData(region, 0, nullptr);
    std::vector<DWORD> buffer((size + 3) / 4);
    auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
    if (GetRegionData(region, size, data) == size) {
      const auto* r = reinterpret_cast<const RECT*>(data->Buffer);
      rects.assign(r, r + data->rdh.nCount);
    }
  }
  DeleteObject(region);
  return rects;
}

// The win32 platform with the program folder of a test instead of the executable's.
class FolderPlatform : public Win32Platform {
 public:
  FolderPlatform(std::string folder, const DesktopSettings& settings)
      : Win32Platform(GetModuleHandleW(nullptr), settings), folder_(std::move(folder)) {}
  std::string ProgramFolder() override { return folder_; }

 private:
  std::string folder_;
};

// Another process's window over the primary monitor (wisplet_cover_window, built beside the
// tests), in the foreground from the constructor until the destructor closes it.
class CoverWindow {
 public:
  // style: "borderless", "caption", "maximized" or "short" (one pixel narrower).
  explicit CoverWindow(const std::wstring& style) {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path.resize(path.find_last_of(L'\\') + 1);
    std::wstring command = L"\"" + path + L"wisplet_cover_window.exe\" " + style;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process_)) {
      return;
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < end) {
      window_ = FindWindowW(L"WispletCoverWindow", nullptr);
      if (window_ != nullptr && GetForegroundWindow() == window_) return;
      Sleep(20);
    }
    window_ = nullptr;
  }
  ~CoverWindow() { Close(); }
  CoverWindow(const CoverWindow&) = delete;
  CoverWindow& operator=(const CoverWindow&) = delete;

  // The window, once it is in the foreground; null if it never got there.
  HWND Window() const { return window_; }
  // Ends the process at once, as a program that is killed (a process that ends by itself
  // takes Wine two seconds).
  void Close() {
    if (process_.hProcess == nullptr) return;
    TerminateProcess(process_.hProcess, 1);
    WaitForSingleObject(process_.hProcess, 5000);
    CloseHandle(process_.hProcess);
    CloseHandle(process_.hThread);
    process_ = {};
    window_ = nullptr;
  }

 private:
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

}  // namespace wisplet::win32::testing
