// A panel of the tests' own: a layer surface of one colour along the top or bottom edge of the
// first output, reserving its height as an exclusive zone, that writes "ready" once shown.
//   wisplet-test-panel top|bottom HEIGHT RRGGBB
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "solid_buffer.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace {

wl_compositor* gCompositor = nullptr;
wl_shm* gShm = nullptr;
wl_output* gOutput = nullptr;
zwlr_layer_shell_v1* gLayerShell = nullptr;
wl_surface* gSurface = nullptr;
std::uint32_t gColour = 0;
int gHeight = 0;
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
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Draw(int w, int h) {
  wl_buffer* buffer = SolidBuffer(gShm, w, h, gColour);
  wl_surface_attach(gSurface, buffer, 0, 0);
  wl_surface_damage(gSurface, 0, 0, w, h);
  wl_surface_commit(gSurface);
}

void Configure(void*, zwlr_layer_surface_v1* layer, std::uint32_t serial, std::uint32_t w, std::uint32_t h) {
  zwlr_layer_surface_v1_ack_configure(layer, serial);
  if (gReady || w == 0) return;
  Draw(static_cast<int>(w), h > 0 ? static_cast<int>(h) : gHeight);
  gReady = true;
  std::printf("ready\n");
  std::fflush(stdout);
}
void Closed(void*, zwlr_layer_surface_v1*) { std::exit(0); }
const zwlr_layer_surface_v1_listener kLayer = {Configure, Closed};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return 2;
  const bool top = std::strcmp(argv[1], "top") == 0;
  gHeight = std::atoi(argv[2]);
  gColour = static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 16));
  if (gHeight <= 0) return 2;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gCompositor == nullptr || gShm == nullptr || gOutput == nullptr || gLayerShell == nullptr) return 1;
  gSurface = wl_compositor_create_surface(gCompositor);
  // The top layer, where panels such as waybar live.
  zwlr_layer_surface_v1* layer = zwlr_layer_shell_v1_get_layer_surface(
      gLayerShell, gSurface, gOutput, ZWLR_LAYER_SHELL_V1_LAYER_TOP, "wisplet-test-panel");
  zwlr_layer_surface_v1_add_listener(layer, &kLayer, nullptr);
  zwlr_layer_surface_v1_set_anchor(layer, (top ? ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP : ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM) |
                                              ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  zwlr_layer_surface_v1_set_size(layer, 0, static_cast<std::uint32_t>(gHeight));
  zwlr_layer_surface_v1_set_exclusive_zone(layer, gHeight);
  wl_surface_commit(gSurface);
  while (wl_display_dispatch(display) >= 0) {
  }
  return 0;
}
