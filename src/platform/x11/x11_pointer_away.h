// Whether the pointer has left every X window of the display, read from the X server: under
// XWayland, a press on a Wayland window never reaches an X client's pointer grab, so an open
// menu learns of the user turning elsewhere only from the pointer standing over the bare root
// (no X window is there: a Wayland surface is).
#pragma once

#include "platform/x11/x11_connection.h"

namespace wisplet::platform::x11 {

class PointerAwayWatch {
 public:
  explicit PointerAwayWatch(const Connection& connection) : connection_(connection) {}
  // One reading (a round trip). True once the pointer, after standing over an X window, has
  // stood over no X window at two readings in a row: a pointer that only crosses a gap between
  // two X windows is still on its way.
  bool Left();

 private:
  const Connection& connection_;
  bool seenOnWindow_ = false;
  int readingsAway_ = 0;
};

}  // namespace wisplet::platform::x11
