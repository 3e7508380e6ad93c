// Starts IceWM and watches the root window's properties for it over a connection of its own.
#include "test_window_manager.h"

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "test_process.h"

namespace wisplet::testsupport {
namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// Nothing when the display cannot be reached.
Connection Connect(const std::string& display) {
  Connection c(xcb_connect(display.c_str(), nullptr), &xcb_disconnect);
  if (xcb_connection_has_error(c.get())) c.reset();
  return c;
}

xcb_window_t Root(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  auto reply = Own(xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool RootHas(xcb_connection_t* c, xcb_atom_t property) {
  auto reply = Own(xcb_get_property_reply(
      c, xcb_get_property(c, 0, Root(c), property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1), nullptr));
  return reply && xcb_get_property_value_length(reply.get()) > 0;
}

}  // namespace

WindowManager::WindowManager(const std::string& display, std::chrono::milliseconds settle)
    : display_(display) {
  SpawnOptions options;
  options.environment = {"DISPLAY=" + display};
  pid_ = Spawn({"icewm"}, options);
  if (pid_ <= 0) return;
  const Connection c = Connect(display);
  if (!c) return;
  const xcb_atom_t announced = Atom(c.get(), "_NET_SUPPORTING_WM_CHECK");
  const xcb_atom_t workArea = Atom(c.get(), "_NET_WORKAREA");
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end) {
    if (RootHas(c.get(), announced) && RootHas(c.get(), workArea)) {
      ok_ = true;
      break;
    }
    // One that could not start (not installed, no display) is not waited for.
    if (WaitExit(pid_, std::chrono::milliseconds(0))) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (ok_) std::this_thread::sleep_for(settle);
}

WindowManager::~WindowManager() {
  Stop(pid_);
  // A window manager that goes leaves its root properties behind: without them the next one on
  // this display is waited for afresh.
  const Connection c = Connect(display_);
  if (!c) return;
  for (const char* name : {"_NET_SUPPORTING_WM_CHECK", "_NET_WORKAREA", "_NET_SUPPORTED"})
    xcb_delete_property(c.get(), Root(c.get()), Atom(c.get(), name));
  // A round trip, so that the deletions are done before anyone else asks.
  std::free(xcb_get_input_focus_reply(c.get(), xcb_get_input_focus(c.get()), nullptr));
}

}  // namespace wisplet::testsupport
