// The drawn dialogs' keys and pointer: Enter and Space press OK, Esc does nothing, a click
// counts only when the button is let go on it, and only with the left button.
#include <gtest/gtest.h>

#include "platform/drawn/dialog_view.h"
#include "ui/version_dialog.h"

namespace wisplet::platform::drawn {
namespace {

// Scripted key, pointer and window events are replayed on a DialogView, and what counts is the
// state they leave: whether the button is still held down and whether the dialog has closed. Each
// case of the table gets a dialog of its own, so nothing carries over from one to the next. Fields
// an event leaves out keep their defaults, which makes a bare Press a left press on OK. The
// message box test sends its keys directly.
struct Event {
  enum Op { KeyDown, KeyUp, Press, Release, Move, Deactivate, CloseButton } op;
  Key key = Key::Other;
  int button = kButtonLeft;
  bool onOk = true;  // pointer events: on the OK button or beside it
};

TEST(DrawnDialogInput, KeysAndClicks) {
  using E = Event;
  struct Case {
    const char* name;
    std::vector<Event> events;
    bool pressed;
    bool closed;
  };
  // Events are filled by position, so one that is beside OK has to spell out a key and a button
  // before its false, even where the key plays no part.
  const std::vector<Case> cases = {
      {"Enter presses OK", {{E::KeyDown, Key::Enter}}, false, true},
      {"Esc does nothing", {{E::KeyDown, Key::Escape}, {E::KeyUp, Key::Escape}}, false, false},
      {"Space holds OK down", {{E::KeyDown, Key::Space}}, true, false},
      {"and letting it go clicks", {{E::KeyDown, Key::Space}, {E::KeyUp, Key::Space}}, false,
       true},
      {"a Space let go that was never pressed does nothing", {{E::KeyUp, Key::Space}}, false,
       false},
      {"other keys do nothing", {{E::KeyDown, Key::Down}, {E::KeyDown, Key::Other}}, false,
       false},
      {"a left press holds OK down", {{E::Press}}, true, false},
      {"a left click on OK closes", {{E::Press}, {E::Release}}, false, true},
      {"let go beside OK: no click", {{E::Press}, {E::Release, Key::Other, kButtonLeft, false}},
       false, false},
      {"moved off and back on: a click",
       {{E::Press}, {E::Move, Key::Other, kButtonLeft, false}, {E::Move}, {E::Release}}, false,
       true},
      {"moved off, the button comes up",
       {{E::Press}, {E::Move, Key::Other, kButtonLeft, false}}, false, false},
      {"the right button does nothing",
       {{E::Press, Key::Other, kButtonRight}, {E::Release, Key::Other, kButtonRight}}, false,
       false},
      {"a press beside OK does nothing",
       {{E::Press, Key::Other, kButtonLeft, false}, {E::Release}}, false, false},
      {"losing the keyboard ends a press without a click",
       {{E::KeyDown, Key::Space}, {E::Deactivate}, {E::KeyUp, Key::Space}}, false, false},
      {"the title bar's close button closes", {{E::CloseButton}}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Text text(96);
    DialogView dialog(LayOutDialog(VersionDialogModel(), text), text);
    // The OK button is found by its index among the parts, so a change in their order would send
    // the clicks elsewhere.
    const ScreenRect ok = dialog.Layout().parts[3].place;
    for (const Event& e : c.events) {
      // On OK means the middle of the button; beside it means 10 pixels left of its edge at the
      // same height, so only x decides between them.
      const int x = e.onOk ? ok.x + ok.width / 2 : ok.x - 10;
      const int y = ok.y + ok.height / 2;
      // Each call gets just the fields it needs: the keys ignore the position, and Motion is given
      // no button.
      switch (e.op) {
        case E::KeyDown: dialog.KeyPress(e.key); break;
        case E::KeyUp: dialog.KeyRelease(e.key); break;
        case E::Press: dialog.Press(e.button, x, y); break;
        case E::Release: dialog.Release(e.button, x, y); break;
        case E::Move: dialog.Motion(x, y); break;
        case E::Deactivate: dialog.SetActive(false); break;
        case E::CloseButton: dialog.CloseRequested(); break;
      }
    }
    // Checked once, after the last event, so a case that needs a state in between must end there,
    // as the one that only holds Space does.
    EXPECT_EQ(dialog.ButtonPressed(), c.pressed);
    EXPECT_EQ(dialog.Closed(), c.closed);
  }
}

// Escape has to come first: once Enter has closed the box, it could no longer show that Escape
// leaves it open.
TEST(DrawnDialogInput, AMessageBoxClosesWithOk) {
  Text text(96);
  DialogView box(LayOutMessageBox("x", MessageIcon::Error, text), text);
  box.KeyPress(Key::Escape);
  EXPECT_FALSE(box.Closed());
  box.KeyPress(Key::Enter);
  EXPECT_TRUE(box.Closed());
}

}  // namespace
}  // namespace wisplet::platform::drawn
