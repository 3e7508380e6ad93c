// The character window form: one copy of the character on the desktop, with its motion fields,
// its window's place and size, and its animation timer. One hidden instance serves as the
// picture store.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/timer.h"
#include "platform/platform.h"

namespace wisplet {

class frmView {
 public:
  // Loads a new instance: its window exists, hidden, and its animation timer is enabled
  // without an interval.
  frmView(platform::Platform& platform, platform::WindowKind kind);
  ~frmView();
  frmView(const frmView&) = delete;
  frmView& operator=(const frmView&) = delete;

  // ---- public fields, in declaration order; a new instance holds 0 in every one
  std::int32_t nwait = 0;
  float xPos = 0, yPos = 0;
  float xi = 0, yi = 0, xis = 0, yis = 0, xie = 0, yie = 0;
  float yVeloc = 0, xVelocInit = 0;
  std::int32_t rndm = 0, rndx = 0;
  std::int32_t poi = 0;
  bool bMoving = false;

  // ---- window properties (twips)
  platform::WindowId hwnd() const { return hwnd_; }
  double Left() const { return platform_.Left(hwnd_); }
  double Top() const { return platform_.Top(hwnd_); }
  double Width() const { return platform_.Width(hwnd_); }
  double Height() const { return platform_.Height(hwnd_); }
  void SetLeft(double twips) { platform_.SetLeft(hwnd_, twips); }
  void SetTop(double twips) { platform_.SetTop(hwnd_, twips); }
  void Move(double left, double top, double width, double height) {
    platform_.MoveWindow(hwnd_, left, top, width, height);
  }
  void Show() { platform_.ShowWindow(hwnd_); }

  Timer Timer1;  // the animation timer
  // The picture-box array; only the picture store fills it. Element 0 exists from creation.
  std::vector<std::shared_ptr<platform::Picture>> Pic;

 private:
  platform::Platform& platform_;
  platform::WindowId hwnd_;
};

}  // namespace wisplet
