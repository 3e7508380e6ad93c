// Helpers for the win32 backend tests: an event sink that forwards to the test, a wait that
// pumps messages, temporary folders, and finding the modal windows the backend opens.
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

}  // namespace wisplet::win32::testing
