// Sets the scale of a KWin session's first output, as the display settings do, through KDE's
// output management; exits 0 once KWin has applied it.
//   wisplet-test-output-scale SCALE
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"

namespace {

// Registry events fill the two pointers, main sends one configuration that carries just the scale,
// and a listener leaves KWin's verdict in gAnswer, which ends the wait. The callbacks run on the
// main thread, inside the roundtrip and dispatch calls. The order matters: the first roundtrip
// finds the globals, and the configuration is made only after the second.
kde_output_device_v2* gDevice = nullptr;
kde_output_management_v2* gManagement = nullptr;
int gAnswer = 0;  // 1 applied, -1 failed

void Global(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
  // The first device announced wins; a later one matches neither branch and stays unbound.
  if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0 && gDevice == nullptr)
    gDevice = static_cast<kde_output_device_v2*>(wl_registry_bind(r, name, &kde_output_device_v2_interface, 1));
  else if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0)
    gManagement = static_cast<kde_output_management_v2*>(
        wl_registry_bind(r, name, &kde_output_management_v2_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Applied(void*, kde_output_configuration_v2*) { gAnswer = 1; }
void Failed(void*, kde_output_configuration_v2*) { gAnswer = -1; }
const kde_output_configuration_v2_listener kConfiguration = {Applied, Failed};

}  // namespace

int main(int argc, char** argv) {
  // atof gives 0 for text that is no number, so that, a missing or an extra argument all end in
  // the usage message.
  const double scale = argc == 2 ? std::atof(argv[1]) : 0;
  if (scale <= 0) {
    std::fputs("usage: wisplet-test-output-scale SCALE\n", stderr);
    return 2;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gDevice == nullptr || gManagement == nullptr) {
    std::fputs("wisplet-test-output-scale: no KDE output management\n", stderr);
    return 1;
  }
  // The device's state first: KWin takes a configuration of a device it has described.
  wl_display_roundtrip(display);
  kde_output_configuration_v2* configuration = kde_output_management_v2_create_configuration(gManagement);
  kde_output_configuration_v2_add_listener(configuration, &kConfiguration, nullptr);
  // The scale travels as 24.8 fixed point, in steps of 1/256: 1.5 goes out as 384.
  kde_output_configuration_v2_scale(configuration, gDevice, wl_fixed_from_double(scale));
  kde_output_configuration_v2_apply(configuration);
  // Dispatching also flushes the requests queued above; a lost connection gives -1 and ends the
  // wait.
  while (gAnswer == 0)
    if (wl_display_dispatch(display) < 0) return 1;
  return gAnswer == 1 ? 0 : 1;
}
