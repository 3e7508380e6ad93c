// The facts --diagnose prints, found the way the backend finds them when the program starts.
#include "platform/x11/x11_diagnose.h"

#include <xcb/randr.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/desktop_settings.h"
#include "platform/linux_desktop/diagnose_facts.h"
#include "platform/monitors.h"
#include "platform/x11/x11_compositing.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_layout.h"
#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {
namespace {

using linux_desktop::Fact;
using linux_desktop::Place;

// Replies from xcb are malloc'd blocks that the caller must free, so each one is wrapped here as
// it arrives. unique_ptr runs no deleter on nullptr, so a failed request can be wrapped too and
// then tested like a plain pointer.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

std::string Hex(std::uint32_t value) {
  char text[16];
  // The longest text is 0x, eight digits and the terminator, 11 bytes of the 16; 33 gives 0x21.
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

// RandR's monitors by their names (the layout reads only their places); empty without RandR 1.5.
std::vector<std::pair<std::string, ScreenRect>> MonitorNames(const Connection& connection) {
  std::vector<std::pair<std::string, ScreenRect>> names;
  xcb_connection_t* c = connection.Raw();
  // This reply belongs to the connection's own cache and must not be freed, so it is not passed to
  // Own.
  const xcb_query_extension_reply_t* randr = xcb_get_extension_data(c, &xcb_randr_id);
  if (randr == nullptr || !randr->present) return names;
  auto version = Own(xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr));
  // The monitor request exists from RandR 1.5 on: 1.4 stops here, while 1.5 or a later major
  // version goes on.
  if (!version || (version->major_version == 1 && version->minor_version < 5)) return names;
  // The last argument, 1, asks for active monitors only.
  auto monitors = Own(xcb_randr_get_monitors_reply(
      c, xcb_randr_get_monitors(c, connection.Root(), 1), nullptr));
  if (!monitors) return names;
  for (auto it = xcb_randr_get_monitors_monitors_iterator(monitors.get()); it.rem > 0;
       xcb_randr_monitor_info_next(&it)) {
    // Each name is an atom and costs one round trip. The text has no terminator, so its length
    // must be passed along. If the lookup fails, the monitor keeps its entry with an empty name.
    auto name = Own(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, it.data->name), nullptr));
    names.emplace_back(name ? std::string(xcb_get_atom_name_name(name.get()),
                                          static_cast<std::size_t>(
                                              xcb_get_atom_name_name_length(name.get())))
                            : std::string(),
                       ScreenRect{it.data->x, it.data->y, it.data->width, it.data->height});
  }
  return names;
}

}  // namespace

int Diagnose(const linux_desktop::CommandLine& line) {
  // This must come before DISPLAY is read below, so that the fact printed is the display asked
  // for; the 1 replaces an inherited value.
  if (!line.display.empty()) setenv("DISPLAY", line.display.c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as not set, and nullptr is tested first so that it is
  // never dereferenced.
  Fact("display", display == nullptr || *display == '\0' ? "none (DISPLAY is not set)" : display);
  Fact("Wayland session", wayland == nullptr || *wayland == '\0'
                              ? "no (WAYLAND_DISPLAY is not set)"
                              : std::string("yes (WAYLAND_DISPLAY=") + wayland + ")");
  const DesktopSettings settings = linux_desktop::SayProgramFolder(line);

  Connection connection;
  if (!connection.Ok()) {
    Fact("display opened", "no: the X display cannot be opened; on Wayland, XWayland is needed");
    return 1;
  }
  const CompositingWatch compositing(connection, false);
  Fact("XWayland", compositing.XWayland() ? "yes" : "no");
  // XWayland is tested first: there compositing is reported as on whether or not the selection has
  // an owner.
  if (compositing.XWayland())
    Fact("compositing", "on (the Wayland compositor draws every X window)");
  else if (compositing.ManagerRunning())
    Fact("compositing", std::string("on (a compositing manager owns ") +
                            compositing.SelectionName() + ")");
  else
    Fact("compositing", std::string("off (no owner of ") + compositing.SelectionName() + ")");

  LayoutSource source(connection);
  const DesktopReport report = source.Read();
  const MonitorLayout layout = ChooseLayout(report);
  // The most detailed source with entries is used: monitors, then Xinerama heads, then the whole
  // root window.
  if (!report.monitors.empty()) {
    const std::vector<std::pair<std::string, ScreenRect>> names = MonitorNames(connection);
    for (const Monitor& m : report.monitors) {
      std::string name = m.name;
      // A name already in the report is kept. Otherwise the two lists are matched by exactly equal
      // bounds, and the first name that is not empty wins, since the test on name then fails for
      // the rest.
      for (const auto& [known, bounds] : names)
        if (name.empty() && bounds == m.bounds) name = known;
      Fact("monitor", (name.empty() ? "(no name)" : name) + " " + Place(m.bounds) +
                          (m.bounds == layout.primary ? ", primary" : ""));
    }
  } else if (!report.heads.empty()) {
    for (std::size_t i = 0; i < report.heads.size(); ++i)
      Fact("monitor", "Xinerama head " + std::to_string(i) + " " + Place(report.heads[i]) +
                          (report.heads[i] == layout.primary ? ", primary" : ""));
  } else {
    Fact("monitor", "the whole screen " + Place(report.root) + ", primary");
  }
  Fact("primary", Place(layout.primary));
  Fact("work area", Place(layout.workArea));
  const double dpi = LogicalDpi(connection);
  char dpiText[32];
  // %g drops trailing zeros, so 96.0 prints as 96 and 100.5 as 100.5.
  std::snprintf(dpiText, sizeof dpiText, "%g", dpi);
  Fact("DPI", dpiText);
  Fact("scale", std::to_string(ChooseDrawingScale(settings, dpi)));

  // The choice the backend makes at start.
  connection.UseArgb(compositing.Composited());
  // Read after UseArgb, so that it describes the format just chosen. Argb can still be false on a
  // composited screen, and the last text below covers that case.
  const Connection::Format& format = connection.Current();
  if (connection.Argb())
    Fact("visual", "32-bit ARGB, visual " + Hex(format.visual));
  else
    Fact("visual", std::to_string(format.depth) + "-bit root visual, visual " +
                       Hex(format.visual) +
                       (compositing.Composited() ? " (the server has no 32-bit ARGB visual)" : ""));
  return 0;
}

}  // namespace wisplet::platform::x11
