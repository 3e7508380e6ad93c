// Reading the monitors, heads, panels and work area from the X server.
#include "platform/x11/x11_layout.h"

#include <xcb/randr.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace wisplet::platform::x11 {
namespace {

// Takes over a reply that xcb allocated with malloc. A null reply is fine: the pointer then tests
// false, and free is not called.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

}  // namespace

LayoutSource::LayoutSource(const Connection& connection) : connection_(connection) {
  xcb_connection_t* c = connection_.Raw();
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  const xcb_query_extension_reply_t* xinerama = xcb_get_extension_data(c, &xcb_xinerama_id);
  xcb_randr_query_version_cookie_t version{};
  xcb_xinerama_is_active_cookie_t active{};
  // A request of an extension the server lacks makes xcb shut down the whole connection, so each
  // one here waits on present.
  if (randr != nullptr && randr->present) {
    version = xcb_randr_query_version(c, 1, 5);
    // The server hands out extension event numbers at run time; IsRandrEvent counts from this
    // base.
    randrFirstEvent_ = randr->first_event;
  }
  // Sent before RandR's version reply is waited for, so that the two questions share one wait.
  if (xinerama != nullptr && xinerama->present) active = xcb_xinerama_is_active(c);
  if (randr != nullptr && randr->present) {
    if (auto v = Own(xcb_randr_query_version_reply(c, version, nullptr))) {
      randr_ = true;
      // GetMonitors came with RandR 1.5: a server answering 1.4 still gets its events selected,
      // but Read doesn't ask it for monitors.
      randrMonitors_ = v->major_version > 1 || v->minor_version >= 5;
    }
  }
  if (xinerama != nullptr && xinerama->present) {
    // The extension can be present and yet inactive; only an active one has its heads read.
    if (auto a = Own(xcb_xinerama_is_active_reply(c, active, nullptr))) xinerama_ = a->state != 0;
  }
}

void LayoutSource::SelectEvents() const {
  if (!randr_) return;
  xcb_randr_select_input(connection_.Raw(), connection_.Root(),
                         XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                             XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
}

bool LayoutSource::IsRandrEvent(const xcb_generic_event_t* event) const {
  if (!randr_) return false;
  // The top bit marks an event sent by another client with SendEvent; it is not part of the type.
  const int type = event->response_type & 0x7f;
  return type == randrFirstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY ||
         type == randrFirstEvent_ + XCB_RANDR_NOTIFY;
}

// Asks in three rounds, as each needs the answers of the one before: the root's properties, then
// the type of each client window, then the struts of those that are docks. A question that fails
// leaves its part of the report empty or at a fallback.
DesktopReport LayoutSource::Read() {
  xcb_connection_t* c = connection_.Raw();
  const xcb_window_t root = connection_.Root();
  const Atoms& a = connection_.Atom();
  DesktopReport report;

  // Every question first, then the answers: one wait for the lot.
  const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, root);
  xcb_randr_get_monitors_cookie_t monitors{};
  // The 1 asks for active monitors only.
  if (randrMonitors_) monitors = xcb_randr_get_monitors(c, root, 1);
  xcb_xinerama_query_screens_cookie_t heads{};
  if (xinerama_) heads = xcb_xinerama_query_screens(c);
  const auto property = [&](xcb_window_t w, xcb_atom_t name, xcb_atom_t type) {
    // The length is in 32-bit units: at most 1024 values of a property are read.
    return xcb_get_property(c, 0, w, name, type, 0, 1024);
  };
  const xcb_get_property_cookie_t clients = property(root, a._NET_CLIENT_LIST, XCB_ATOM_WINDOW);
  const xcb_get_property_cookie_t area = property(root, a._NET_WORKAREA, XCB_ATOM_CARDINAL);
  const xcb_get_property_cookie_t desktop =
      property(root, a._NET_CURRENT_DESKTOP, XCB_ATOM_CARDINAL);

  // The root's geometry follows a resize of the screen, while the fallback is the size the server
  // gave at connection.
  if (auto g = Own(xcb_get_geometry_reply(c, geometry, nullptr)))
    report.root = {0, 0, g->width, g->height};
  else
    report.root = {0, 0, connection_.Screen()->width_in_pixels,
                   connection_.Screen()->height_in_pixels};
  if (randrMonitors_) {
    if (auto r = Own(xcb_randr_get_monitors_reply(c, monitors, nullptr))) {
      for (xcb_randr_monitor_info_iterator_t it = xcb_randr_get_monitors_monitors_iterator(r.get());
           it.rem > 0; xcb_randr_monitor_info_next(&it)) {
        Monitor m;
        m.bounds = {it.data->x, it.data->y, it.data->width, it.data->height};
        m.primary = it.data->primary != 0;
        if (!m.bounds.Empty()) report.monitors.push_back(m);
      }
    }
  }
  if (xinerama_) {
    if (auto r = Own(xcb_xinerama_query_screens_reply(c, heads, nullptr))) {
      const xcb_xinerama_screen_info_t* info = xcb_xinerama_query_screens_screen_info(r.get());
      const int count = xcb_xinerama_query_screens_screen_info_length(r.get());
      for (int i = 0; i < count; ++i) {
        const ScreenRect head{info[i].x_org, info[i].y_org, info[i].width, info[i].height};
        if (!head.Empty()) report.heads.push_back(head);
      }
    }
  }
  // Waits for one property's reply. A property that isn't set comes back with format 0 and no
  // type, so it gives an empty list, as a failed request does.
  const auto cardinals = [&](xcb_get_property_cookie_t cookie, xcb_atom_t type) {
    std::vector<std::uint32_t> values;
    auto r = Own(xcb_get_property_reply(c, cookie, nullptr));
    if (!r || r->format != 32 || r->type != type) return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    // The length is in bytes, hence the division by 4.
    values.assign(data, data + xcb_get_property_value_length(r.get()) / 4);
    return values;
  };
  const std::vector<std::uint32_t> clientList = cardinals(clients, XCB_ATOM_WINDOW);
  const std::vector<std::uint32_t> areas = cardinals(area, XCB_ATOM_CARDINAL);
  const std::vector<std::uint32_t> current = cardinals(desktop, XCB_ATOM_CARDINAL);
  std::size_t index = current.empty() ? 0 : current[0];
  // The work areas are four values a desktop. With 8 values, desktop 1 takes 4 to 7, while desktop
  // 2 would need up to 11 and falls back to the first.
  if (4 * index + 3 >= areas.size()) index = 0;
  if (areas.size() >= 4 * index + 4) {
    const auto at = [&](std::size_t i) {
      // Capped while still unsigned: 0xffffffff becomes 1048576, where a plain cast would make it
      // -1.
      return static_cast<std::int32_t>(std::min<std::uint32_t>(areas[4 * index + i], 1 << 20));
    };
    report.workArea = ScreenRect{at(0), at(1), at(2), at(3)};
  }

  // The panels: the window manager's clients of the dock type, and their struts.
  std::vector<xcb_get_property_cookie_t> types;
  // Sent for every client before any reply is read; types[i] belongs to clientList[i].
  for (const std::uint32_t w : clientList)
    types.push_back(property(w, a._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM));
  panels_.clear();
  for (std::size_t i = 0; i < clientList.size(); ++i) {
    const std::vector<std::uint32_t> type = cardinals(types[i], XCB_ATOM_ATOM);
    if (std::find(type.begin(), type.end(), a._NET_WM_WINDOW_TYPE_DOCK) != type.end())
      panels_.push_back(clientList[i]);
  }
  std::vector<std::pair<xcb_get_property_cookie_t, xcb_get_property_cookie_t>> struts;
  // Both struts are asked for at once, so falling back to the plain one costs no further round
  // trip.
  for (const xcb_window_t w : panels_)
    struts.emplace_back(property(w, a._NET_WM_STRUT_PARTIAL, XCB_ATOM_CARDINAL),
                        property(w, a._NET_WM_STRUT, XCB_ATOM_CARDINAL));
  for (const auto& [partial, plain] : struts) {
    std::vector<std::uint32_t> values = cardinals(partial, XCB_ATOM_CARDINAL);
    // Read even when the partial strut will do, since a reply nobody collects stays queued in xcb.
    const std::vector<std::uint32_t> whole = cardinals(plain, XCB_ATOM_CARDINAL);
    // A full partial strut has 12 values, the plain one 4. A dock with neither stays in panels_,
    // so its later changes can still be noticed, but adds nothing to the report.
    if (values.size() < 12) values = whole;
    if (values.size() >= 4) report.panels.push_back(Strut::FromValues(values, report.root));
  }
  return report;
}

}  // namespace wisplet::platform::x11
