// IceWM on a test display while the object lives: a desktop with a window manager, which frames
// the windows, keeps a taskbar and publishes the work area beside it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>

namespace wisplet::testsupport {

class WindowManager {
 public:
  // Starts IceWM on the display and waits until it has announced itself and published its work
  // area, then for settle longer: its taskbar and its answers to frame-extent requests come a
  // moment later.
  WindowManager(const std::string& display, std::chrono::milliseconds settle);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool Ok() const { return ok_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace wisplet::testsupport
