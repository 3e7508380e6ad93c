// The primary's work area: the size the panels leave, as the compositor tells it to surfaces of
// the backend's that are never shown.
#include <algorithm>

#include "platform/wayland/wayland_platform.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wisplet::platform::wayland {
namespace {

WaylandPlatform* To(void* data) { return static_cast<WaylandPlatform*>(data); }

// The probe's events as libwayland decoded them, without a listener's foreign-function call:
// on sway a configure follows every move of a character. In the protocol's order:
// configure(serial, width, height), closed().
int ProbeEvent(const void*, void* target, std::uint32_t opcode, const wl_message*, wl_argument* args) {
  WaylandPlatform* platform = To(wl_proxy_get_user_data(static_cast<wl_proxy*>(target)));
  constexpr std::uint32_t kConfigure = 0, kClosed = 1;
  if (opcode == kConfigure)
    platform->AreaConfigured(args[0].u, args[1].u, args[2].u);
  else if (opcode == kClosed)
    platform->AreaClosed();
  return 0;
}

void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height, wl_array*) {
  To(data)->MaximizedSized(width, height);
}
void ToplevelClose(void*, xdg_toplevel*) {}
// Bound at version 2, the base sends neither bounds nor capabilities.
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};
void WindowConfigure(void* data, xdg_surface*, std::uint32_t serial) { To(data)->MaximizedConfigured(serial); }
const xdg_surface_listener kWindowListener = {WindowConfigure};

// Sizes beyond any output's are nonsense.
std::int32_t Sane(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, 1 << 20)); }

}  // namespace

void WaylandPlatform::MakeAreaProbe() {
  const Output* primary = Primary();
  if (area_.surface != nullptr || primary == nullptr) return;
  area_.output = primary->name;
  area_.surface = wl_compositor_create_surface(display_->Compositor());
  // An empty input region: the probe is never mapped, but no click may ever land on it.
  wl_region* none = wl_compositor_create_region(display_->Compositor());
  wl_surface_set_input_region(area_.surface, none);
  wl_region_destroy(none);
  // The background layer is arranged after the panels' layers, so the panels of every layer
  // have taken their share when its size is worked out.
  area_.layer = zwlr_layer_shell_v1_get_layer_surface(display_->LayerShell(), area_.surface, primary->output,
                                                      ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wisplet-work-area");
  wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy*>(area_.layer), ProbeEvent, nullptr, this);
  // Anchored to every edge with size 0 and exclusive zone 0: as large as what the panels'
  // exclusive zones leave of the output.
  zwlr_layer_surface_v1_set_anchor(area_.layer,
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(area_.layer, 0, 0);
  zwlr_layer_surface_v1_set_exclusive_zone(area_.layer, 0);
  zwlr_layer_surface_v1_set_keyboard_interactivity(area_.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  wl_surface_commit(area_.surface);
  MakeMaximizedProbe();
}

void WaylandPlatform::MakeMaximizedProbe() {
  // sway tiles toplevels and sizes one only once it is shown: there the layer surface says all.
  const Output* primary = Primary();
  if (display_->Wlroots() || display_->WmBase() == nullptr || primary == nullptr || area_.window != nullptr)
    return;
  area_.window = wl_compositor_create_surface(display_->Compositor());
  area_.windowXdg = xdg_wm_base_get_xdg_surface(display_->WmBase(), area_.window);
  xdg_surface_add_listener(area_.windowXdg, &kWindowListener, this);
  area_.toplevel = xdg_surface_get_toplevel(area_.windowXdg);
  xdg_toplevel_add_listener(area_.toplevel, &kToplevelListener, this);
  xdg_toplevel_set_maximized(area_.toplevel);
  // Committed without a buffer, it is sized and never shown.
  wl_surface_commit(area_.window);
}

void WaylandPlatform::DropMaximizedProbe() {
  if (area_.toplevel != nullptr) xdg_toplevel_destroy(area_.toplevel);
  if (area_.windowXdg != nullptr) xdg_surface_destroy(area_.windowXdg);
  if (area_.window != nullptr) wl_surface_destroy(area_.window);
  area_.toplevel = nullptr;
  area_.windowXdg = nullptr;
  area_.window = nullptr;
}

void WaylandPlatform::DropAreaProbe() {
  DropMaximizedProbe();
  if (area_.layer != nullptr) zwlr_layer_surface_v1_destroy(area_.layer);
  if (area_.surface != nullptr) wl_surface_destroy(area_.surface);
  area_ = AreaProbe{};
}

void WaylandPlatform::AreaConfigured(std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
  if (area_.layer == nullptr) return;
  // sway configures every layer surface of the output whenever one of them changes (each
  // character's step): only a new size is news, acknowledged with the next flush.
  const std::int32_t w = Sane(width), h = Sane(height);
  const bool news = w != area_.width || h != area_.height;
  area_.ack.Take(serial, news);
  if (!news) return;
  area_.width = w;
  area_.height = h;
  display_->MarkOutputsChanged();
  RemeasureArea();
}

void WaylandPlatform::AreaClosed() {
  // Its output went away; the layout's refresh makes a new one on the new primary.
  DropAreaProbe();
  display_->MarkOutputsChanged();
}

void WaylandPlatform::MaximizedSized(std::int32_t width, std::int32_t height) {
  area_.windowWidth = Sane(width);
  area_.windowHeight = Sane(height);
}

void WaylandPlatform::MaximizedConfigured(std::uint32_t) {
  // Its size is all it was made for; it goes before it is ever shown.
  DropMaximizedProbe();
  if (area_.windowWidth == area_.maximizedWidth && area_.windowHeight == area_.maximizedHeight) return;
  area_.maximizedWidth = area_.windowWidth;
  area_.maximizedHeight = area_.windowHeight;
  display_->MarkOutputsChanged();
}

void WaylandPlatform::RemeasureArea() {
  if (area_.surface == nullptr) return;
  DropMaximizedProbe();
  MakeMaximizedProbe();
}

void WaylandPlatform::ApplyWorkArea(DesktopReport& report) const {
  const Output* measured = nullptr;
  for (const auto& o : display_->Outputs())
    if (o->name == area_.output) measured = o.get();
  if (measured == nullptr) return;
  // Where the area lies is not told: it is taken from the output's top-left corner. The floor
  // line takes the work area's height from the screen's top, as the system metrics give it on
  // Windows, so the height is what it needs; a menu kept inside an area so placed never
  // reaches into a bottom panel.
  const ScreenRect bounds = measured->Place();
  ScreenRect area = bounds;
  if (area_.width > 0 && area_.height > 0) {
    area.width = std::min(area.width, area_.width);
    area.height = std::min(area.height, area_.height);
  }
  // KWin maximizes a new window on the output it chooses, not always the primary: the size
  // counts only where it can be the primary's, alone or as wide as it is.
  const bool alone = display_->Outputs().size() == 1;
  if (area_.maximizedWidth > 0 && area_.maximizedHeight > 0 && area_.maximizedHeight <= bounds.height &&
      (alone || area_.maximizedWidth == bounds.width || area_.maximizedWidth == area_.width)) {
    area.width = std::min(area.width, area_.maximizedWidth);
    area.height = std::min(area.height, area_.maximizedHeight);
  }
  if (area == bounds) return;
  for (Monitor& m : report.monitors)
    if (m.bounds == bounds) m.workArea = area;
}

}  // namespace wisplet::platform::wayland
