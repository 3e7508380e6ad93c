// A drawn dialog window's inside (the version dialog or a message box): its picture, its OK
// button's focus and pressed state, and the pointer and keys a backend delivers to it in the
// client area's pixels.
//
// A backend makes a window of Width() x Height() for it (under a window manager's frame, or
// below a drawn TitleStrip), shows Picture(), copies it again whenever an event returns true,
// and closes the window once Closed(). Enter and Space press the default button; Esc does
// nothing, as no button is the cancel button; CloseRequested() is the title bar's close button.
#pragma once

#include <memory>
#include <vector>

#include "platform/drawn/dialog_layout.h"
#include "platform/drawn/image.h"
#include "platform/drawn/input.h"
#include "platform/drawn/push_button.h"
#include "platform/drawn/text.h"

namespace wisplet::platform::drawn {

class DialogView {
 public:
  DialogView(DialogLayout layout, const Text& text);

  int Width() const { return layout_.width; }
  int Height() const { return layout_.height; }
  const DialogLayout& Layout() const { return layout_; }
  const Image& Picture();

  // Each returns true when the picture changed.
  bool Motion(int x, int y);
  bool Press(int button, int x, int y);
  bool Release(int button, int x, int y);
  bool KeyPress(Key key);
  bool KeyRelease(Key key);
  // The window gained or lost the keyboard: the focus ring shows only while it has it, and a
  // press in progress ends without a click.
  bool SetActive(bool active);
  void CloseRequested() { closed_ = true; }

  bool Closed() const { return closed_; }
  // Whether a button is drawn pushed in now.
  bool ButtonPressed() const;

 private:
  void Click(std::size_t button);
  void Draw();

  DialogLayout layout_;
  const Text& text_;
  std::vector<std::size_t> buttonParts_;  // each button's part, in the order of the buttons
  std::vector<PushButton> buttons_;
  std::size_t focus_ = 0;  // the focused button: the default one
  bool active_ = true;
  bool closed_ = false;
  bool dirty_ = true;
  std::unique_ptr<Image> picture_;
};

}  // namespace wisplet::platform::drawn
