// Changes a KWin session's outputs while it runs, as the display settings do, through KDE's
// output management: each output, by its place among the output devices KWin announces, takes a
// scale, a place on the desktop, or goes off or on; all in one configuration, and the tool exits
// 0 once KWin has applied it.
//   wisplet-test-output (INDEX scale S | INDEX position X Y | INDEX enable | INDEX disable)...
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "kde-output-device-v2-client-protocol.h"
#include "kde-output-management-v2-client-protocol.h"

namespace {

std::vector<kde_output_device_v2*> gDevices;
kde_output_management_v2* gManagement = nullptr;
int gAnswer = 0;  // 1 applied, -1 failed

void Global(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, kde_output_device_v2_interface.name) == 0)
    gDevices.push_back(static_cast<kde_output_device_v2*>(wl_registry_bind(r, name, &kde_output_device_v2_interface, 1)));
  else if (std::strcmp(interface, kde_output_management_v2_interface.name) == 0)
    gManagement = static_cast<kde_output_management_v2*>(
        wl_registry_bind(r, name, &kde_output_management_v2_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Applied(void*, kde_output_configuration_v2*) { gAnswer = 1; }
void Failed(void*, kde_output_configuration_v2*) { gAnswer = -1; }
const kde_output_configuration_v2_listener kConfiguration = {Applied, Failed};

int Usage() {
  std::fputs("usage: wisplet-test-output (INDEX scale S | INDEX position X Y | INDEX enable | INDEX disable)...\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gDevices.empty() || gManagement == nullptr) {
    std::fputs("wisplet-test-output: no KDE output management\n", stderr);
    return 1;
  }
  // The devices' state first: KWin takes a configuration of a device it has described.
  wl_display_roundtrip(display);
  kde_output_configuration_v2* configuration = kde_output_management_v2_create_configuration(gManagement);
  kde_output_configuration_v2_add_listener(configuration, &kConfiguration, nullptr);
  for (int i = 1; i + 1 < argc;) {
    const std::size_t index = std::strtoul(argv[i], nullptr, 10);
    const std::string what = argv[i + 1];
    if (index >= gDevices.size()) return Usage();
    kde_output_device_v2* device = gDevices[index];
    if (what == "scale" && i + 2 < argc) {
      kde_output_configuration_v2_scale(configuration, device, wl_fixed_from_double(std::atof(argv[i + 2])));
      i += 3;
    } else if (what == "position" && i + 3 < argc) {
      kde_output_configuration_v2_position(configuration, device, std::atoi(argv[i + 2]), std::atoi(argv[i + 3]));
      i += 4;
    } else if (what == "enable" || what == "disable") {
      kde_output_configuration_v2_enable(configuration, device, what == "enable" ? 1 : 0);
      i += 2;
    } else {
      return Usage();
    }
  }
  kde_output_configuration_v2_apply(configuration);
  while (gAnswer == 0)
    if (wl_display_dispatch(display) < 0) return 1;
  return gAnswer == 1 ? 0 : 1;
}
