// The version dialog and the message boxes: the drawing module's dialog view in a normal
// top-level X window, framed by the window manager, created hidden so that the program can
// read its outer size (the frame included) and place it, then shown modally above the
// characters while they move on behind it.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "platform/drawn/drawing.h"
#include "platform/platform.h"
#include "platform/x11/x11_image_window.h"

namespace wisplet::platform::x11 {

class KeyMap;
class X11Platform;

// One dialog window: the caption, the program's icon, a fixed size, no task-bar entry unless
// asked for, the close button where the dialog has one.
class DialogWindow {
 public:
  // `view`: the drawn inside, never nullptr.
  DialogWindow(X11Platform& platform, std::unique_ptr<drawing::Dialog> view,
               const std::string& caption, bool closeButton, bool showInTaskbar);
  ~DialogWindow();
  DialogWindow(const DialogWindow&) = delete;
  DialogWindow& operator=(const DialogWindow&) = delete;

  xcb_window_t Id() const { return window_->Id(); }
  drawing::Dialog& View() { return *view_; }
  // The client area's size and the window manager's frame around it (left, right, top,
  // bottom), device pixels.
  int Width() const { return view_->Width(); }
  int Height() const { return view_->Height(); }
  const std::array<int, 4>& Frame() const { return frame_; }
  // Puts the frame's top-left corner at (x, y) on the screen, device pixels.
  void PlaceFrame(int x, int y);
  // Places it centred on the primary monitor, its frame included, as message boxes stand.
  void Centre();
  // Maps it, gives it the keyboard and runs the program's loop until it is closed.
  void RunModal();

 private:
  bool HandleEvent(const xcb_generic_event_t* event);
  void TakeFocus();

  X11Platform& platform_;
  std::unique_ptr<drawing::Dialog> view_;
  std::unique_ptr<ImageWindow> window_;
  std::array<int, 4> frame_{};
  bool closeButton_;
  KeyMap* keys_ = nullptr;  // while it runs modally
  bool focused_ = false;          // given the keyboard since it was shown
};

class X11Dialog : public Dialog {
 public:
  X11Dialog(X11Platform& platform, std::unique_ptr<drawing::Dialog> view, const std::string& caption,
            bool closeButton, bool showInTaskbar);
  float OuterWidth() override;
  float OuterHeight() override;
  void SetLeft(float twips) override { left_ = twips; }
  void SetTop(float twips) override { top_ = twips; }
  void ShowModal() override;

  DialogWindow& Window() { return window_; }

 private:
  X11Platform& platform_;
  DialogWindow window_;
  float left_ = 0, top_ = 0;
};

}  // namespace wisplet::platform::x11
