// The primary's work area: the size the panels leave, as the compositor tells it to a layer
// surface of the backend's that is never shown.
#include <algorithm>

#include "platform/wayland/wayland_platform.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace wisplet::platform::wayland {
namespace {

void ProbeConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                    std::uint32_t height) {
  static_cast<WaylandPlatform*>(data)->AreaConfigured(serial, width, height);
}
void ProbeClosed(void* data, zwlr_layer_surface_v1*) { static_cast<WaylandPlatform*>(data)->AreaClosed(); }
const zwlr_layer_surface_v1_listener kProbeListener = {ProbeConfigure, ProbeClosed};

}  // namespace

void WaylandPlatform::MakeAreaProbe() {
  const Output* primary = Primary();
  if (area_.surface != nullptr || primary == nullptr) return;
  area_.output = primary->name;
  area_.width = area_.height = 0;
  area_.surface = wl_compositor_create_surface(display_->Compositor());
  // An empty input region: the probe is never mapped, but no click may ever land on it.
  wl_region* none = wl_compositor_create_region(display_->Compositor());
  wl_surface_set_input_region(area_.surface, none);
  wl_region_destroy(none);
  // The background layer is arranged after the panels' layers, so the panels of every layer
  // have taken their share when its size is worked out.
  area_.layer = zwlr_layer_shell_v1_get_layer_surface(display_->LayerShell(), area_.surface, primary->output,
                                                      ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND, "wisplet-work-area");
  zwlr_layer_surface_v1_add_listener(area_.layer, &kProbeListener, this);
  // Anchored to every edge with size 0 and exclusive zone 0: as large as what the panels'
  // exclusive zones leave of the output. Where that area lies is not told; its height is
  // what the floor line needs.
  zwlr_layer_surface_v1_set_anchor(area_.layer,
                                   ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM |
                                       ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(area_.layer, 0, 0);
  zwlr_layer_surface_v1_set_exclusive_zone(area_.layer, 0);
  zwlr_layer_surface_v1_set_keyboard_interactivity(area_.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  wl_surface_commit(area_.surface);
}

void WaylandPlatform::DropAreaProbe() {
  if (area_.layer != nullptr) zwlr_layer_surface_v1_destroy(area_.layer);
  if (area_.surface != nullptr) wl_surface_destroy(area_.surface);
  area_ = AreaProbe{};
}

void WaylandPlatform::AreaConfigured(std::uint32_t serial, std::uint32_t width, std::uint32_t height) {
  if (area_.layer == nullptr) return;
  zwlr_layer_surface_v1_ack_configure(area_.layer, serial);
  // sway configures every layer surface of the output whenever one of them changes (each
  // character's step): only a new size is news.
  const auto w = static_cast<std::int32_t>(std::min<std::uint32_t>(width, 1u << 20));
  const auto h = static_cast<std::int32_t>(std::min<std::uint32_t>(height, 1u << 20));
  if (w == area_.width && h == area_.height) return;
  area_.width = w;
  area_.height = h;
  display_->MarkOutputsChanged();
}

void WaylandPlatform::AreaClosed() {
  // Its output went away; the layout's refresh makes a new one on the new primary.
  DropAreaProbe();
  display_->MarkOutputsChanged();
}

void WaylandPlatform::ApplyWorkArea(DesktopReport& report) const {
  if (area_.width <= 0 || area_.height <= 0) return;
  const Output* measured = nullptr;
  for (const auto& o : display_->Outputs())
    if (o->name == area_.output) measured = o.get();
  if (measured == nullptr) return;
  // The area's place is not told: it is put at the output's top-left corner. The floor line
  // takes the work area's height from the screen's top, as the system metrics give it on
  // Windows, so the height is all it needs; a menu kept inside an area so placed never
  // reaches into a bottom panel.
  const ScreenRect bounds = measured->Place();
  for (Monitor& m : report.monitors)
    if (m.bounds == bounds)
      m.workArea = ScreenRect{bounds.x, bounds.y, std::min(area_.width, bounds.width),
                              std::min(area_.height, bounds.height)};
}

}  // namespace wisplet::platform::wayland
