// Reading where the pointer stands for the menu's watch.
#include "platform/x11/x11_pointer_away.h"

#include <cstdlib>
#include <memory>

namespace wisplet::platform::x11 {

bool PointerAwayWatch::Left() {
  xcb_connection_t* c = connection_.Raw();
  const std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)> pointer(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_.Root()), nullptr), &std::free);
  // No answer, or the pointer on another screen of the server: nothing is known.
  if (pointer == nullptr || !pointer->same_screen) return false;
  if (pointer->child != XCB_NONE) {
    seenOnWindow_ = true;
    readingsAway_ = 0;
    return false;
  }
  if (seenOnWindow_) ++readingsAway_;
  return readingsAway_ >= 2;
}

}  // namespace wisplet::platform::x11
