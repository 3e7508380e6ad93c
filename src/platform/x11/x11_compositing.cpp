// Telling XWayland and compositing managers: RandR's output names and the XWAYLAND extension,
// the compositing selection's owner and XFixes' notices of its changes.
#include "platform/x11/x11_compositing.h"

#include <xcb/randr.h>
#include <xcb/xfixes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace wisplet::platform::x11 {
namespace {

template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

// XWayland names itself by an extension of its own since version 23.1; before that (Debian 12
// has 22.1) only by the names of its RandR outputs, "XWAYLAND0" and on.
bool IsXWayland(xcb_connection_t* c, xcb_window_t root) {
  static constexpr char kExtension[] = "XWAYLAND";
  if (auto e = Own(xcb_query_extension_reply(
          c, xcb_query_extension(c, sizeof kExtension - 1, kExtension), nullptr));
      e && e->present)
    return true;
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr == nullptr || !randr->present) return false;
  auto version = Own(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 3), nullptr));
  if (!version) return false;
  auto resources = Own(xcb_randr_get_screen_resources_current_reply(
      c, xcb_randr_get_screen_resources_current(c, root), nullptr));
  if (!resources) return false;
  const xcb_randr_output_t* outputs =
      xcb_randr_get_screen_resources_current_outputs(resources.get());
  const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
  std::vector<xcb_randr_get_output_info_cookie_t> cookies;
  for (int i = 0; i < count; ++i)
    cookies.push_back(xcb_randr_get_output_info(c, outputs[i], resources->config_timestamp));
  bool found = false;
  for (const xcb_randr_get_output_info_cookie_t& cookie : cookies) {
    auto info = Own(xcb_randr_get_output_info_reply(c, cookie, nullptr));
    if (!info) continue;
    const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
    const int length = xcb_randr_get_output_info_name_length(info.get());
    if (length >= 8 && std::memcmp(name, "XWAYLAND", 8) == 0) found = true;
  }
  return found;
}

}  // namespace

CompositingWatch::CompositingWatch(const Connection& connection, bool follow)
    : connection_(connection) {
  if (!connection_.Ok()) return;
  xcb_connection_t* c = connection_.Raw();
  std::snprintf(selectionName_, sizeof selectionName_, "_NET_WM_CM_S%d",
                connection_.ScreenNumber());
  const xcb_intern_atom_cookie_t atom = xcb_intern_atom(
      c, 0, static_cast<std::uint16_t>(std::strlen(selectionName_)), selectionName_);
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
  xcb_xfixes_query_version_cookie_t version{};
  // XFixes answers nothing before a client has told it the version it speaks.
  if (xfixes != nullptr && xfixes->present) {
    version = xcb_xfixes_query_version(c, 1, 0);
    xfixesFirstEvent_ = xfixes->first_event;
  }
  if (auto a = Own(xcb_intern_atom_reply(c, atom, nullptr))) selection_ = a->atom;
  if (xfixes != nullptr && xfixes->present)
    xfixes_ = Own(xcb_xfixes_query_version_reply(c, version, nullptr)) != nullptr;
  xwayland_ = IsXWayland(c, connection_.Root());
  // Told of every change from before the reading on, so that none falls between the two.
  if (follow && xfixes_ && selection_ != XCB_NONE)
    xcb_xfixes_select_selection_input(
        c, connection_.Root(), selection_,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  if (!follow) xfixes_ = false;
  if (selection_ != XCB_NONE) {
    if (auto o = Own(xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection_),
                                                   nullptr)))
      owner_ = o->owner;
  }
}

bool CompositingWatch::HandleEvent(const xcb_generic_event_t* event) {
  if (!xfixes_ ||
      (event->response_type & 0x7f) != xfixesFirstEvent_ + XCB_XFIXES_SELECTION_NOTIFY)
    return false;
  const auto* e = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
  if (e->selection != selection_) return false;
  // A manager that goes away leaves no owner; the owner's window or client gone says the same.
  owner_ = e->subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER ? e->owner : XCB_NONE;
  return true;
}

}  // namespace wisplet::platform::x11
