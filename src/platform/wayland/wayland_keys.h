// The seat's Linux input event codes in the program's terms: the mouse buttons, and the drawn
// menus' and dialogs' keys. No keymap is read (the program does not link libxkbcommon): these
// keys sit at the same codes on every layout.
#pragma once

#include <linux/input-event-codes.h>

#include <cstdint>

#include "platform/drawn/input.h"
#include "platform/platform.h"

namespace wisplet::platform::wayland {

// kButtonLeft, kButtonRight or kButtonMiddle; 0 for another button.
inline int ButtonOfCode(std::uint32_t code) {
  switch (code) {
    case BTN_LEFT: return kButtonLeft;
    case BTN_RIGHT: return kButtonRight;
    case BTN_MIDDLE: return kButtonMiddle;
    default: return 0;
  }
}

inline drawn::Key KeyOfCode(std::uint32_t code) {
  switch (code) {
    case KEY_UP: return drawn::Key::Up;
    case KEY_DOWN: return drawn::Key::Down;
    case KEY_LEFT: return drawn::Key::Left;
    case KEY_RIGHT: return drawn::Key::Right;
    case KEY_ENTER:
    case KEY_KPENTER: return drawn::Key::Enter;
    case KEY_ESC: return drawn::Key::Escape;
    case KEY_HOME: return drawn::Key::Home;
    case KEY_END: return drawn::Key::End;
    case KEY_PAGEUP: return drawn::Key::PageUp;
    case KEY_PAGEDOWN: return drawn::Key::PageDown;
    case KEY_SPACE: return drawn::Key::Space;
    default: return drawn::Key::Other;
  }
}

}  // namespace wisplet::platform::wayland
