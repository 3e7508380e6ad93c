// Pointer input through the compositor, as a mouse gives it: wlroots' virtual pointer (sway)
// or KWin's fake input, whichever the compositor offers, and the loop that serves the test's
// commands. Input given to XWayland with XTEST would never leave the X server, so a Wayland
// window would never see it.
#include <wayland-client.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "fake-input-client-protocol.h"
#include "virtual-pointer-client-protocol.h"
#include "wayland_tool.h"

namespace wisplet::wayland_tool {
namespace {

struct Globals {
  wl_seat* seat = nullptr;
  zwlr_virtual_pointer_manager_v1* virtualPointers = nullptr;
  org_kde_kwin_fake_input* fakeInput = nullptr;
};

void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  auto& g = *static_cast<Globals*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && g.seat == nullptr) {
    g.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
    g.virtualPointers = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  } else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 3) {
    g.fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3));
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

std::uint32_t Now() {
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch()).count());
}

class CompositorPointer final : public Pointer {
 public:
  CompositorPointer(wl_display* display, const Globals& globals, int width, int height)
      : display_(display), globals_(globals), width_(width), height_(height) {
    if (globals_.virtualPointers != nullptr) {
      virtual_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(globals_.virtualPointers,
                                                                        globals_.seat);
    } else {
      org_kde_kwin_fake_input_authenticate(globals_.fakeInput, "wisplet tests", "pointer input");
    }
    wl_display_roundtrip(display_);
  }
  ~CompositorPointer() override { wl_display_disconnect(display_); }

  // The motion ends with a step of one pixel: XWayland takes the place of a button press from
  // the last relative motion, and an absolute one alone leaves it pressing at a stale place.
  bool MoveTo(int x, int y) override {
    if (virtual_ != nullptr) {
      zwlr_virtual_pointer_v1_motion_absolute(
          virtual_, Now(), static_cast<std::uint32_t>(x - 1), static_cast<std::uint32_t>(y),
          static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
      zwlr_virtual_pointer_v1_frame(virtual_);
      zwlr_virtual_pointer_v1_motion(virtual_, Now(), wl_fixed_from_int(1), 0);
      zwlr_virtual_pointer_v1_frame(virtual_);
    } else {
      org_kde_kwin_fake_input_pointer_motion_absolute(globals_.fakeInput,
                                                      wl_fixed_from_int(x - 1),
                                                      wl_fixed_from_int(y));
      org_kde_kwin_fake_input_pointer_motion(globals_.fakeInput, wl_fixed_from_int(1), 0);
    }
    return wl_display_roundtrip(display_) >= 0;
  }
  bool Button(int button, bool pressed) override {
    const std::uint32_t state =
        pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED;
    if (virtual_ != nullptr) {
      zwlr_virtual_pointer_v1_button(virtual_, Now(), static_cast<std::uint32_t>(button), state);
      zwlr_virtual_pointer_v1_frame(virtual_);
    } else {
      org_kde_kwin_fake_input_button(globals_.fakeInput, static_cast<std::uint32_t>(button),
                                     state);
    }
    return wl_display_roundtrip(display_) >= 0;
  }

 private:
  wl_display* display_;
  Globals globals_;
  int width_, height_;
  zwlr_virtual_pointer_v1* virtual_ = nullptr;
};

// Gives XWayland and the clients time to take in one step before the next comes.
void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(150)); }

}  // namespace

std::unique_ptr<Pointer> WaylandPointer(int screenWidth, int screenHeight) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no Wayland display\n");
    return nullptr;
  }
  Globals globals;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &globals);
  wl_display_roundtrip(display);
  if (globals.virtualPointers == nullptr && globals.fakeInput == nullptr) {
    std::fprintf(stderr, "the compositor offers neither a virtual pointer nor fake input\n");
    wl_display_disconnect(display);
    return nullptr;
  }
  return std::make_unique<CompositorPointer>(display, globals, screenWidth, screenHeight);
}

int ServePointer(Pointer& pointer, const std::string& commands) {
  std::printf("ready\n");
  std::fflush(stdout);
  // The pipe is opened afresh after each writer has gone.
  for (;;) {
    std::ifstream in(commands);
    if (!in) return 1;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string verb;
      int x = 0, y = 0, button = 0;
      words >> verb >> x >> y >> button;
      bool ok = false;
      if (verb == "move") {
        ok = pointer.MoveTo(x, y);
        Pause();
      } else if (verb == "click") {
        ok = pointer.MoveTo(x, y);
        Pause();
        ok = ok && pointer.Button(button, true);
        Pause();
        ok = pointer.Button(button, false) && ok;
        Pause();
      } else if (verb == "key") {
        ok = pointer.Key(x, true) && pointer.Key(x, false);
        Pause();
      }
      std::printf(ok ? "done\n" : "failed\n");
      std::fflush(stdout);
    }
  }
}

}  // namespace wisplet::wayland_tool
