// While a message box or the version dialog is open, the program's other windows take no mouse
// input, as windows behind a modal form; their timers go on.
#pragma once

#include <vector>

#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

class ModalScope {
 public:
  // Disables every window of windows that is enabled now, and only those come back.
  explicit ModalScope(const std::vector<HWND>& windows) {
    for (HWND window : windows) {
      if (IsWindow(window) && IsWindowEnabled(window)) {
        EnableWindow(window, FALSE);
        disabled_.push_back(window);
      }
    }
  }
  ~ModalScope() { Restore(); }
  ModalScope(const ModalScope&) = delete;
  ModalScope& operator=(const ModalScope&) = delete;

  // Enables them again before the modal window goes, so activation returns to the program.
  void Restore() {
    for (HWND window : disabled_) {
      if (IsWindow(window)) EnableWindow(window, TRUE);
    }
    disabled_.clear();
  }

 private:
  std::vector<HWND> disabled_;
};

}  // namespace wisplet::win32
