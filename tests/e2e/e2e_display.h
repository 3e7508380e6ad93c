// A virtual X server of the test's own: Xvfb on a display number it picks itself, 1024 x 768
// at 24 bits, black root, ended with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace wisplet::e2e {

inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
// Twips per pixel of the test screen: the program falls back to 96 DPI, Wine's default too.
inline constexpr int kTwipsPerPixel = 15;

class VirtualDisplay {
 public:
  VirtualDisplay();
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Ok() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// IceWM on a test display while the object lives: a desktop with a window manager, which
// frames the dialogs and keeps a taskbar.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;
  bool Ok() const { return ok_; }

 private:
  pid_t pid_ = -1;
  bool ok_ = false;
};

}  // namespace wisplet::e2e
