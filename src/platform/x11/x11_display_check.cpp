// Opening the X display before the backend starts: one clear line when it cannot be opened,
// the connection handed on to the backend when it can.
#include "platform/x11/x11_display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/host/linux_start.h"
#include "platform/host/terminal.h"

namespace wisplet::platform::x11 {

OpenedDisplay CheckDisplay(const std::string& displayOption) {
  if (!displayOption.empty()) setenv("DISPLAY", displayOption.c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    host::Complain(host::CannotOpenDisplayLine(""));
    return {};
  }
  OpenedDisplay opened;
  opened.connection = xcb_connect(nullptr, &opened.screenNumber);
  if (opened.connection != nullptr && xcb_connection_has_error(opened.connection) == 0)
    return opened;
  xcb_disconnect(opened.connection);
  host::Complain(host::CannotOpenDisplayLine(display));
  return {};
}

}  // namespace wisplet::platform::x11
