// A push button of the drawn dialogs: its look (raised, pressed, focused, default) and the
// press-and-release logic a click needs, with the pointer and with Space.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/drawn/text.h"
#include "platform/monitors.h"

namespace wisplet::platform::drawn {

class PushButton {
 public:
  PushButton(const Text& text, const FontSpec& font, std::string caption, ScreenRect place);

  const ScreenRect& Place() const { return place_; }
  bool Pressed() const { return pressed_; }

  // Each returns true when the button was clicked; *changed tells whether its look changed.
  bool PointerPress(int x, int y, bool* changed);
  void PointerMotion(int x, int y, bool* changed);
  bool PointerRelease(int x, int y, bool* changed);
  // Space presses it while held and clicks it when let go, as buttons take the keyboard.
  void SpaceDown(bool* changed);
  bool SpaceUp(bool* changed);
  // The grab or the focus went: a press in progress ends without a click.
  void Abandon(bool* changed);

  // Draws it; `focused` shows the focus ring, `isDefault` the default button's stronger edge.
  void Draw(cairo_t* cr, bool focused, bool isDefault) const;

 private:
  bool Inside(int x, int y) const;
  void SetPressed(bool pressed, bool* changed);

  const Text& text_;
  FontSpec font_;
  std::string caption_;
  ScreenRect place_;
  bool pressed_ = false;       // drawn pushed in
  bool pointerHeld_ = false;   // the left button went down on it and is still down
  bool spaceHeld_ = false;
};

}  // namespace wisplet::platform::drawn
