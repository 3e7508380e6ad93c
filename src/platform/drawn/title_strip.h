// A window's title strip drawn by the program, for window systems that leave the decoration
// to the client: the title and a close button, pressed and hovered like a title bar's.
//
// A backend shows the strip's picture above the dialog's inside, delivers the pointer in the
// strip's pixels, starts the window system's interactive move on StartMove and closes the
// window on Close.
#pragma once

#include <memory>
#include <string>

#include "platform/drawn/image.h"
#include "platform/drawn/text.h"
#include "platform/monitors.h"

namespace wisplet::platform::drawn {

class TitleStrip {
 public:
  TitleStrip(std::string title, int width, const Text& text);

  int Width() const { return width_; }
  int Height() const { return height_; }
  const ScreenRect& CloseButton() const { return close_; }
  const Image& Picture();

  enum class Action { None, Redraw, StartMove, Close };
  Action Motion(int x, int y);
  Action Press(int button, int x, int y);
  Action Release(int button, int x, int y);
  Action Leave();
  Action SetActive(bool active);  // the window has the keyboard: the strip is drawn darker

 private:
  bool OnClose(int x, int y) const;
  void Draw();

  std::string title_;
  const Text& text_;
  int width_, height_;
  ScreenRect close_;
  bool hover_ = false, held_ = false, pressed_ = false, active_ = true;
  bool dirty_ = true;
  std::unique_ptr<Image> picture_;
};

}  // namespace wisplet::platform::drawn
