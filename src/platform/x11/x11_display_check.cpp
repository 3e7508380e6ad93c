// Opening the X display once, and closing it, before the backend starts.
#include "platform/x11/x11_display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>

#include "platform/host/linux_start.h"
#include "platform/host/terminal.h"

namespace wisplet::platform::x11 {

bool CheckDisplay(const std::string& displayOption) {
  if (!displayOption.empty()) setenv("DISPLAY", displayOption.c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    host::Complain(host::CannotOpenDisplayLine(""));
    return false;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
  xcb_disconnect(c);
  if (!ok) host::Complain(host::CannotOpenDisplayLine(display));
  return ok;
}

}  // namespace wisplet::platform::x11
