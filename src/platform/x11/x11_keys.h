// The keys and buttons of the drawn menu and dialogs from X input: the keycode's key symbol, as
// the core keyboard mapping gives it, turned into the drawing module's key; the button's number.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

#include "platform/drawn/input.h"
#include "platform/platform.h"
#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

// The program's number of an X pointer button (1 to 3); 0 for the wheel and the others.
int ButtonOf(std::uint8_t detail);

// The key a key symbol stands for (the keypad's arrows, Enter and paging keys too); Other for
// every symbol the menus and dialogs do not act on.
drawn::Key KeyOfSymbol(std::uint32_t keysym);

class KeyMap {
 public:
  // Reads the server's keyboard mapping (one round trip).
  explicit KeyMap(const Connection& connection);
  // Reads it again after a MappingNotify (xdotool, for one, binds the keys it types to spare
  // keycodes as it goes).
  void Reload();
  // The key of a keycode's first symbol, the one it types without Shift.
  drawn::Key Map(xcb_keycode_t keycode) const;

 private:
  const Connection& connection_;
  xcb_keycode_t minKeycode_ = 8;
  int perKeycode_ = 0;
  std::vector<std::uint32_t> symbols_;
};

}  // namespace wisplet::platform::x11
