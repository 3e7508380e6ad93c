// The choice of the primary monitor, its work area and the rescue of stranded windows.
#include "platform/monitors.h"

#include <algorithm>
#include <utility>

namespace wisplet::platform {
namespace {

ScreenRect Intersection(const ScreenRect& a, const ScreenRect& b) {
  const std::int64_t left = std::max<std::int64_t>(a.x, b.x);
  const std::int64_t top = std::max<std::int64_t>(a.y, b.y);
  const std::int64_t right = std::min(a.Right(), b.Right());
  const std::int64_t bottom = std::min(a.Bottom(), b.Bottom());
  if (right <= left || bottom <= top) return {};
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

// The strip an edge's strut reserves, in root pixels.
ScreenRect Strip(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0),
          static_cast<std::int32_t>(x1 - x0), static_cast<std::int32_t>(y1 - y0)};
}

// The monitor less what the panels reserve on it. A panel along an edge pushes that edge of
// the work area in, as far as its strip reaches into the monitor.
ScreenRect LessPanels(const ScreenRect& monitor, const std::vector<Strut>& panels,
                      const ScreenRect& root) {
  std::int64_t left = monitor.x, top = monitor.y, right = monitor.Right(),
               bottom = monitor.Bottom();
  for (const Strut& s : panels) {
    const ScreenRect leftStrip =
        Intersection(Strip(root.x, s.leftStartY, std::int64_t{root.x} + s.left,
                           std::int64_t{s.leftEndY} + 1), monitor);
    const ScreenRect rightStrip =
        Intersection(Strip(root.Right() - s.right, s.rightStartY, root.Right(),
                           std::int64_t{s.rightEndY} + 1), monitor);
    const ScreenRect topStrip =
        Intersection(Strip(s.topStartX, root.y, std::int64_t{s.topEndX} + 1,
                           std::int64_t{root.y} + s.top), monitor);
    const ScreenRect bottomStrip =
        Intersection(Strip(s.bottomStartX, root.Bottom() - s.bottom,
                           std::int64_t{s.bottomEndX} + 1, root.Bottom()), monitor);
    if (!leftStrip.Empty()) left = std::max(left, leftStrip.Right());
    if (!rightStrip.Empty()) right = std::min<std::int64_t>(right, rightStrip.x);
    if (!topStrip.Empty()) top = std::max(top, topStrip.Bottom());
    if (!bottomStrip.Empty()) bottom = std::min<std::int64_t>(bottom, bottomStrip.y);
  }
  // Panels that leave nothing of the monitor leave it whole: a nonsense strut must not put
  // the floor at the top of the screen.
  if (right <= left || bottom <= top) return monitor;
  return Strip(left, top, right, bottom);
}

// The monitors and heads as far as they lie on the root: RandR lets a monitor stand partly or
// wholly outside it, where no window can be seen or reached. One wholly outside is left out.
DesktopReport OnRoot(const DesktopReport& report) {
  if (report.root.Empty()) return report;
  DesktopReport clipped = report;
  clipped.monitors.clear();
  clipped.heads.clear();
  for (Monitor m : report.monitors) {
    m.bounds = Intersection(m.bounds, report.root);
    if (!m.bounds.Empty()) clipped.monitors.push_back(std::move(m));
  }
  for (const ScreenRect& head : report.heads) {
    const ScreenRect onRoot = Intersection(head, report.root);
    if (!onRoot.Empty()) clipped.heads.push_back(onRoot);
  }
  return clipped;
}

// Whether Xinerama's heads stand for the monitors: there is no monitor list, or it holds one
// unmarked monitor where Xinerama knows more heads.
bool FromHeads(const DesktopReport& report) {
  const std::vector<Monitor>& monitors = report.monitors;
  return monitors.empty() ||
         (monitors.size() == 1 && !monitors[0].primary && report.heads.size() > 1);
}

ScreenRect ChoosePrimary(const DesktopReport& report) {
  const std::vector<Monitor>& monitors = report.monitors;
  if (FromHeads(report)) return report.heads.empty() ? report.root : report.heads.front();
  for (const Monitor& m : monitors)
    if (m.primary) return m.bounds;
  for (const Monitor& m : monitors)
    if (m.bounds.x == report.root.x && m.bounds.y == report.root.y) return m.bounds;
  return monitors.front().bounds;
}

}  // namespace

Strut Strut::FromValues(const std::vector<std::uint32_t>& values, const ScreenRect& root) {
  Strut s;
  if (values.size() < 4) return s;
  // Struts are CARDINALs; anything beyond the root is as good as the whole root.
  const auto v = [&values](std::size_t i) {
    return static_cast<std::int32_t>(std::min<std::uint32_t>(values[i], 1 << 20));
  };
  s.left = v(0), s.right = v(1), s.top = v(2), s.bottom = v(3);
  if (values.size() >= 12) {
    s.leftStartY = v(4), s.leftEndY = v(5), s.rightStartY = v(6), s.rightEndY = v(7);
    s.topStartX = v(8), s.topEndX = v(9), s.bottomStartX = v(10), s.bottomEndX = v(11);
  } else {
    const std::int32_t lastX = static_cast<std::int32_t>(root.Right() - 1);
    const std::int32_t lastY = static_cast<std::int32_t>(root.Bottom() - 1);
    s.leftStartY = s.rightStartY = root.y;
    s.leftEndY = s.rightEndY = lastY;
    s.topStartX = s.bottomStartX = root.x;
    s.topEndX = s.bottomEndX = lastX;
  }
  return s;
}

MonitorLayout ChooseLayout(const DesktopReport& reported) {
  const DesktopReport report = OnRoot(reported);
  MonitorLayout layout;
  layout.primary = ChoosePrimary(report);
  if (layout.primary.Empty()) layout.primary = report.root;

  // Every monitor, from the same source the primary came from.
  const bool fromHeads = FromHeads(report);
  if (fromHeads) {
    layout.monitors = report.heads;
  } else {
    for (const Monitor& m : report.monitors) layout.monitors.push_back(m.bounds);
  }
  if (layout.monitors.empty()) layout.monitors.push_back(layout.primary);

  std::optional<ScreenRect> known;
  if (!fromHeads)
    for (const Monitor& m : report.monitors)
      if (m.bounds == layout.primary && m.workArea) known = Intersection(*m.workArea, m.bounds);
  if (known && !known->Empty()) {
    layout.workArea = *known;
  } else if (!report.panels.empty()) {
    layout.workArea = LessPanels(layout.primary, report.panels, report.root);
  } else if (report.workArea && !Intersection(*report.workArea, layout.primary).Empty()) {
    layout.workArea = Intersection(*report.workArea, layout.primary);
  } else {
    layout.workArea = layout.primary;
  }
  return layout;
}

DesktopReport ReportOfOutputs(std::vector<Monitor> outputs, const std::vector<std::string>& order) {
  DesktopReport report;
  std::int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (Monitor& m : outputs) {
    m.primary = false;
    if (m.bounds.Empty()) continue;
    left = first ? m.bounds.x : std::min<std::int64_t>(left, m.bounds.x);
    top = first ? m.bounds.y : std::min<std::int64_t>(top, m.bounds.y);
    right = first ? m.bounds.Right() : std::max(right, m.bounds.Right());
    bottom = first ? m.bounds.Bottom() : std::max(bottom, m.bounds.Bottom());
    first = false;
  }
  report.root = {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
                 static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
  // Empty outputs (not yet described) count for nothing.
  std::erase_if(outputs, [](const Monitor& m) { return m.bounds.Empty(); });
  for (const std::string& name : order) {
    const auto it = std::find_if(outputs.begin(), outputs.end(),
                                 [&name](const Monitor& m) { return m.name == name; });
    if (it == outputs.end()) continue;
    it->primary = true;
    break;
  }
  report.monitors = std::move(outputs);
  return report;
}

std::optional<ScreenRect> RescuePlace(const ScreenRect& window, const MonitorLayout& before,
                                      const MonitorLayout& after) {
  const auto gone = [&after](const ScreenRect& m) {
    return std::find(after.monitors.begin(), after.monitors.end(), m) == after.monitors.end();
  };
  const bool wasOnGone = std::any_of(before.monitors.begin(), before.monitors.end(),
                                     [&](const ScreenRect& m) {
                                       return gone(m) && m.Overlaps(window);
                                     });
  if (!wasOnGone) return std::nullopt;
  if (std::any_of(after.monitors.begin(), after.monitors.end(),
                  [&](const ScreenRect& m) { return m.Overlaps(window); }))
    return std::nullopt;
  // Just inside: the nearest place where the whole window is on the primary, or its top-left
  // corner at the primary's where the window is larger.
  const ScreenRect& p = after.primary;
  ScreenRect place = window;
  place.x = static_cast<std::int32_t>(
      std::max<std::int64_t>(p.x, std::min<std::int64_t>(window.x, p.Right() - window.width)));
  place.y = static_cast<std::int32_t>(
      std::max<std::int64_t>(p.y, std::min<std::int64_t>(window.y, p.Bottom() - window.height)));
  return place;
}

}  // namespace wisplet::platform
