// Key symbols to the drawn menu and dialogs' keys, through the core keyboard mapping, and
// X buttons to the program's.
#include "platform/x11/x11_keys.h"

#include <cstdlib>
#include <memory>

namespace wisplet::platform::x11 {

// The wheel's presses, 4 and 5, fall to the default here; the menu's handler tests for those two
// before it asks this.
int ButtonOf(std::uint8_t detail) {
  switch (detail) {
    case 1: return kButtonLeft;
    case 2: return kButtonMiddle;
    case 3: return kButtonRight;
    default: return 0;
  }
}

drawn::Key KeyOfSymbol(std::uint32_t keysym) {
  using drawn::Key;
  switch (keysym) {
    case 0xff52: case 0xff97: return Key::Up;        // Up, KP_Up
    case 0xff54: case 0xff99: return Key::Down;      // Down, KP_Down
    case 0xff51: case 0xff96: return Key::Left;      // Left, KP_Left
    case 0xff53: case 0xff98: return Key::Right;     // Right, KP_Right
    case 0xff50: case 0xff95: return Key::Home;      // Home, KP_Home
    case 0xff57: case 0xff9c: return Key::End;       // End, KP_End
    case 0xff55: case 0xff9a: return Key::PageUp;    // Prior, KP_Prior
    case 0xff56: case 0xff9b: return Key::PageDown;  // Next, KP_Next
    case 0xff0d: case 0xff8d: return Key::Enter;     // Return, KP_Enter
    case 0x0020: case 0xff80: return Key::Space;     // space, KP_Space
    case 0xff1b: return Key::Escape;
    default: return Key::Other;
  }
}

KeyMap::KeyMap(const Connection& connection) : connection_(connection) { Reload(); }

// The table is emptied before the server is asked, so after a failed reply perKeycode_ is 0 and
// Map answers Other for every keycode, rather than from an old mapping.
void KeyMap::Reload() {
  symbols_.clear();
  perKeycode_ = 0;
  xcb_connection_t* c = connection_.Raw();
  const xcb_setup_t* setup = xcb_get_setup(c);
  minKeycode_ = setup->min_keycode;
  // Both ends count: keycodes 8 to 255 make 248, which fits the request's 8-bit count.
  const int count = setup->max_keycode - setup->min_keycode + 1;
  std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> reply(
      xcb_get_keyboard_mapping_reply(
          c, xcb_get_keyboard_mapping(c, minKeycode_, static_cast<std::uint8_t>(count)), nullptr),
      &std::free);
  if (!reply) return;
  perKeycode_ = reply->keysyms_per_keycode;
  const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
  // One flat run, perKeycode_ symbols for each keycode, starting at minKeycode_.
  symbols_.assign(syms, syms + xcb_get_keyboard_mapping_keysyms_length(reply.get()));
}

drawn::Key KeyMap::Map(xcb_keycode_t keycode) const {
  // A keycode under the minimum would give a negative difference, and so a huge index once cast to
  // size_t.
  if (perKeycode_ <= 0 || keycode < minKeycode_) return drawn::Key::Other;
  // With a minimum of 8 and 7 symbols a keycode, keycode 10 starts at (10 - 8) * 7 = 14.
  const std::size_t at = static_cast<std::size_t>(keycode - minKeycode_) * perKeycode_;
  if (at >= symbols_.size()) return drawn::Key::Other;
  return KeyOfSymbol(symbols_[at]);
}

}  // namespace wisplet::platform::x11
