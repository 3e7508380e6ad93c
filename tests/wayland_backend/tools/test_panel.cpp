// A panel of the tests' own, of one colour along the top or bottom edge of the first output,
// reserving its height, that writes "ready" once shown: a layer surface with an exclusive zone
// (as waybar's), or on KWin a window of Plasma's panel role (as Plasma's own panel).
//   wisplet-test-panel top|bottom|plasma-bottom HEIGHT RRGGBB
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plasma-shell-client-protocol.h"
#include "solid_buffer.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace {

// Shows one solid strip and keeps it up until the compositor closes it or the connection ends.
// main reads the arguments, binds the globals in one roundtrip and takes one of two routes: a
// layer surface, or for plasma-bottom a toplevel set up in PlasmaPanel. Both commit gSurface
// without a buffer and wait; the first usable configure event then draws the strip, sets gReady
// and reports. The listeners get no user data, so they share their state through these globals.
wl_compositor* gCompositor = nullptr;
wl_shm* gShm = nullptr;
wl_output* gOutput = nullptr;
zwlr_layer_shell_v1* gLayerShell = nullptr;
xdg_wm_base* gWmBase = nullptr;
org_kde_plasma_shell* gPlasmaShell = nullptr;
// Filled on the Plasma route only; a layer surface learns its width from its configure event.
int gOutputWidth = 0, gOutputHeight = 0;
wl_surface* gSurface = nullptr;
std::uint32_t gColour = 0;
int gHeight = 0;
// Set at the first drawing; later configures are acknowledged but draw nothing, so the panel keeps
// its first size.
bool gReady = false;

void Global(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    gCompositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 1));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    gShm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, wl_output_interface.name) == 0 && gOutput == nullptr)
    gOutput = static_cast<wl_output*>(wl_registry_bind(r, name, &wl_output_interface, 1));
  else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0)
    gLayerShell = static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(r, name, &zwlr_layer_shell_v1_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
    gWmBase = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
  else if (std::strcmp(interface, org_kde_plasma_shell_interface.name) == 0)
    gPlasmaShell = static_cast<org_kde_plasma_shell*>(wl_registry_bind(r, name, &org_kde_plasma_shell_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

// Call it only after a configure has been acknowledged: both shell protocols forbid a buffer
// before that. The commit applies the acknowledgement and the buffer together, and so shows the
// surface.
void Draw(int w, int h) {
  wl_buffer* buffer = SolidBuffer(gShm, w, h, gColour);
  wl_surface_attach(gSurface, buffer, 0, 0);
  wl_surface_damage(gSurface, 0, 0, w, h);
  wl_surface_commit(gSurface);
}

void Configure(void*, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  // A width of 0 leaves the choice to the client, which has no width of its own on this route, so
  // it waits for another configure.
  if (gReady || w == 0) return;
  // A height of 0 likewise leaves it to the client, and the height from the command line steps in.
  Draw(static_cast<int>(w), h > 0 ? static_cast<int>(h) : gHeight);
  gReady = true;
  std::printf("ready\n");
  // Output to a file or pipe is buffered and the program keeps running, so without the flush a
  // waiting test would not see the line.
  std::fflush(stdout);
}
void Closed(void*, zwlr_layer_surface_v1*) { std::exit(0); }
const zwlr_layer_surface_v1_listener kLayer = {Configure, Closed};

void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    const char*, const char*, std::int32_t) {}
void OutputMode(void*, wl_output*, std::uint32_t flags, std::int32_t w, std::int32_t h, std::int32_t) {
  if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) gOutputWidth = w, gOutputHeight = h;
}
// Bound at version 1, the output sends neither done, scale nor names.
const wl_output_listener kOutput = {OutputGeometry, OutputMode, nullptr, nullptr, nullptr, nullptr};

// A client that leaves pings unanswered may be treated as hung.
void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBase = {Ping};
void SurfaceConfigure(void*, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  if (gReady) return;
  // This event carries only a serial, so the size comes from the output's mode and the command
  // line.
  Draw(gOutputWidth, gHeight);
  gReady = true;
  std::printf("ready\n");
  std::fflush(stdout);
}
const xdg_surface_listener kSurface = {SurfaceConfigure};
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void*, xdg_toplevel*) { std::exit(0); }
// The null entries belong to events of later versions; xdg_wm_base is bound at version 1, so they
// are not sent.
const xdg_toplevel_listener kToplevel = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

// Plasma's panel: a toplevel of the panel role at the output's bottom, always shown, for
// which KWin keeps the space free.
int PlasmaPanel(wl_display* display) {
  if (gWmBase == nullptr || gPlasmaShell == nullptr) return 1;
  wl_output_add_listener(gOutput, &kOutput, nullptr);
  // Brings the current mode, which the check, the position and the drawing below rely on.
  wl_display_roundtrip(display);
  // Also catches a mode that never came, since both sizes start at 0.
  if (gOutputWidth <= 0 || gOutputHeight <= gHeight) return 1;
  xdg_wm_base_add_listener(gWmBase, &kWmBase, nullptr);
  gSurface = wl_compositor_create_surface(gCompositor);
  org_kde_plasma_surface* plasma = org_kde_plasma_shell_get_surface(gPlasmaShell, gSurface);
  org_kde_plasma_surface_set_role(plasma, ORG_KDE_PLASMA_SURFACE_ROLE_PANEL);
  org_kde_plasma_surface_set_panel_behavior(plasma, ORG_KDE_PLASMA_SURFACE_PANEL_BEHAVIOR_ALWAYS_VISIBLE);
  // The place is the panel's top left corner: on an output 800 high, a panel of 40 sits at y =
  // 760.
  org_kde_plasma_surface_set_position(plasma, 0, gOutputHeight - gHeight);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(gWmBase, gSurface);
  xdg_surface_add_listener(surface, &kSurface, nullptr);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, nullptr);
  // This commit has no buffer yet; it asks for the first configure, which SurfaceConfigure answers
  // by drawing.
  wl_surface_commit(gSurface);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const bool top = std::strcmp(argv[1], "top") == 0;
  gHeight = std::atoi(argv[2]);
  // Read as hexadecimal: FF8000 becomes 0xFF8000, and SolidBuffer fills the top byte.
  gColour = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 16));
  if (gHeight <= 0) return 2;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gCompositor == nullptr || gShm == nullptr || gOutput == nullptr) return 1;
  // Branches off before the layer shell check, because this route does not need that global.
  if (std::strcmp(argv[1], "plasma-bottom") == 0) return PlasmaPanel(display);
  if (gLayerShell == nullptr) return 1;
  gSurface = wl_compositor_create_surface(gCompositor);
  // The top layer, where panels such as waybar live.
  zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
      gLayerShell, gSurface, gOutput, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "wisplet-test-panel");
  zwlr_layer_surface_v1_add_listener(layer, &kLayer, nullptr);
  // Anchoring to both left and right stretches the panel across the output and is what permits the
  // width of 0 below.
  zwlr_layer_surface_v1_set_anchor(layer, (top ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM) |
                                              ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(layer, 0, static_cast<std::uint32_t>(gHeight));
  // With a height of 40 on an output 800 high, 760 rows remain for maximised windows.
  zwlr_layer_surface_v1_set_exclusive_zone(layer, gHeight);
  wl_surface_commit(gSurface);
  // Losing the connection, as when the session ends, is the normal way out and counts as success.
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
