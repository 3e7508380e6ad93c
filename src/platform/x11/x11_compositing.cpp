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
// has 22.1) only by the names of its RandR outputs, "XWAYLAND0" and on. Everything it asks for
// goes out in one batch before the first answer is read: start-up waits for each round trip.
class XWaylandQuery {
 public:
  XWaylandQuery(xcb_connection_t* c, xcb_window_t root) : c_(c) {
    static constexpr char kExtension[] = "XWAYLAND";
    extension_ = xcb_query_extension(c, sizeof kExtension - 1, kExtension);
    const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
    randr_ = randr != nullptr && randr->present;
    if (!randr_) return;
    // The version the layout asks for too: the server keeps the last one a client names.
    version_ = xcb_randr_query_version(c, 1, 5);
    resources_ = xcb_randr_get_screen_resources_current(c, root);
  }

  bool Answer() {
    const auto e = Own(xcb_query_extension_reply(c_, extension_, nullptr));
    if (e && e->present) {
      Discard();
      return true;
    }
    if (!randr_) return false;
    const auto version = Own(xcb_randr_query_version_reply(c_, version_, nullptr));
    auto resources = Own(xcb_randr_get_screen_resources_current_reply(c_, resources_, nullptr));
    randr_ = false;
    if (!version || !resources) return false;
    const xcb_randr_output_t* outputs =
        xcb_randr_get_screen_resources_current_outputs(resources.get());
    const int count = xcb_randr_get_screen_resources_current_outputs_length(resources.get());
    std::vector<xcb_randr_get_output_info_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
      cookies.push_back(xcb_randr_get_output_info(c_, outputs[i], resources->config_timestamp));
    bool found = false;
    for (const xcb_randr_get_output_info_cookie_t& cookie : cookies) {
      auto info = Own(xcb_randr_get_output_info_reply(c_, cookie, nullptr));
      if (!info) continue;
      const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
      const int length = xcb_randr_get_output_info_name_length(info.get());
      if (length >= 8 && std::memcmp(name, "XWAYLAND", 8) == 0) found = true;
    }
    return found;
  }

 private:
  void Discard() {
    if (!randr_) return;
    xcb_discard_reply(c_, version_.sequence);
    xcb_discard_reply(c_, resources_.sequence);
    randr_ = false;
  }

  xcb_connection_t* c_;
  bool randr_ = false;
  xcb_query_extension_cookie_t extension_{};
  xcb_randr_query_version_cookie_t version_{};
  xcb_randr_get_screen_resources_current_cookie_t resources_{};
};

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
  XWaylandQuery xwayland(c, connection_.Root());
  if (auto a = Own(xcb_intern_atom_reply(c, atom, nullptr))) selection_ = a->atom;
  if (xfixes != nullptr && xfixes->present)
    xfixes_ = Own(xcb_xfixes_query_version_reply(c, version, nullptr)) != nullptr;
  // Told of every change from before the reading on, so that none falls between the two.
  if (follow && xfixes_ && selection_ != XCB_NONE)
    xcb_xfixes_select_selection_input(
        c, connection_.Root(), selection_,
        XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
            XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
  if (!follow) xfixes_ = false;
  xcb_get_selection_owner_cookie_t owner{};
  if (selection_ != XCB_NONE) owner = xcb_get_selection_owner(c, selection_);
  xwayland_ = xwayland.Answer();
  if (selection_ != XCB_NONE) {
    if (auto o = Own(xcb_get_selection_owner_reply(c, owner, nullptr))) owner_ = o->owner;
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
