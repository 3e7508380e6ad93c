// An ordinary window of the tests' own (a maximized or full-screen xdg-shell toplevel of one colour) that writes
// "ready" once shown, "press X Y" for every button press it gets and "key CODE" for every key
// pressed while it has the keyboard, one line each. SIGUSR1 asks the compositor to take it out
// of full screen, SIGUSR2 into it; "windowed" and "fullscreen" say when the compositor has done
// so. "small" makes it 400 x 300, of a fixed size, which sway floats in the output's middle
// rather than tiling it over the whole output.
//   wisplet-test-window RRGGBB [fullscreen | small]
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/signalfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "solid_buffer.h"
#include "xdg-shell-client-protocol.h"

namespace {

wl_compositor* gCompositor = nullptr;
wl_shm* gShm = nullptr;
xdg_wm_base* gWmBase = nullptr;
wl_seat* gSeat = nullptr;
wl_surface* gSurface = nullptr;
std::uint32_t gColour = 0;
int gWidth = 0, gHeight = 0;
bool gReady = false;
bool gFullScreen = false, gToldFullScreen = false;
double gX = 0, gY = 0;

void Global(void*, wl_registry* r, std::uint32_t name, const char* interface, std::uint32_t) {
  if (std::strcmp(interface, wl_compositor_interface.name) == 0)
    gCompositor = static_cast<wl_compositor*>(wl_registry_bind(r, name, &wl_compositor_interface, 1));
  else if (std::strcmp(interface, wl_shm_interface.name) == 0)
    gShm = static_cast<wl_shm*>(wl_registry_bind(r, name, &wl_shm_interface, 1));
  else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0)
    gWmBase = static_cast<xdg_wm_base*>(wl_registry_bind(r, name, &xdg_wm_base_interface, 1));
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && gSeat == nullptr)
    gSeat = static_cast<wl_seat*>(wl_registry_bind(r, name, &wl_seat_interface, 2));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

void Ping(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBase = {Ping};

void Draw() {
  const int w = gWidth > 0 ? gWidth : 640, h = gHeight > 0 ? gHeight : 480;
  wl_buffer* buffer = SolidBuffer(gShm, w, h, gColour);
  wl_surface_attach(gSurface, buffer, 0, 0);
  wl_surface_damage(gSurface, 0, 0, w, h);
  wl_surface_commit(gSurface);
}

void SurfaceConfigure(void*, xdg_surface* surface, std::uint32_t serial) {
  xdg_surface_ack_configure(surface, serial);
  Draw();
  // Ready once the compositor has given it its size (maximized, or tiled).
  if (!gReady && gWidth > 0 && gHeight > 0) {
    gReady = true;
    gToldFullScreen = gFullScreen;
    std::printf("ready\n");
    std::fflush(stdout);
  } else if (gReady && gFullScreen != gToldFullScreen) {
    gToldFullScreen = gFullScreen;
    std::printf(gFullScreen ? "fullscreen\n" : "windowed\n");
    std::fflush(stdout);
  }
}
const xdg_surface_listener kSurface = {SurfaceConfigure};

void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t w, std::int32_t h, wl_array* states) {
  // No size: the window chooses; it keeps the one it had.
  if (w > 0 && h > 0) gWidth = w, gHeight = h;
  gFullScreen = false;
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  for (std::size_t i = 0; i < states->size / sizeof *state; ++i)
    if (state[i] == XDG_TOPLEVEL_STATE_FULLSCREEN) gFullScreen = true;
}
void ToplevelClose(void*, xdg_toplevel*) { std::exit(0); }
// Bound at version 1, the base sends neither bounds nor capabilities.
const xdg_toplevel_listener kToplevel = {ToplevelConfigure, ToplevelClose, nullptr, nullptr};

void Enter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  gX = wl_fixed_to_double(x), gY = wl_fixed_to_double(y);
}
void Leave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void Motion(void*, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  gX = wl_fixed_to_double(x), gY = wl_fixed_to_double(y);
}
void Button(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state) {
  if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  std::printf("press %d %d\n", static_cast<int>(gX), static_cast<int>(gY));
  std::fflush(stdout);
}
void Axis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
// Bound at version 2, the seat's pointer sends no frames or axis details.
const wl_pointer_listener kPointer = {Enter, Leave, Motion, Button, Axis, nullptr,
                                      nullptr, nullptr, nullptr, nullptr};

void Keymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { close(fd); }
void KeyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void KeyboardLeave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state) {
  if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
  std::printf("key %u\n", key);
  std::fflush(stdout);
}
void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {}
// Bound at version 2, the seat's keyboard sends no repeat details.
const wl_keyboard_listener kKeyboard = {Keymap, KeyboardEnter, KeyboardLeave, Key, Modifiers, nullptr};

// A headless seat has a pointer (and a keyboard) only while a virtual one exists.
wl_pointer* gPointer = nullptr;
wl_keyboard* gKeyboard = nullptr;
void Capabilities(void*, wl_seat* seat, std::uint32_t caps) {
  const bool has = (caps & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (has && gPointer == nullptr) {
    gPointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(gPointer, &kPointer, nullptr);
  } else if (!has && gPointer != nullptr) {
    wl_pointer_destroy(gPointer);
    gPointer = nullptr;
  }
  const bool typing = (caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (typing && gKeyboard == nullptr) {
    gKeyboard = wl_seat_get_keyboard(seat);
    wl_keyboard_add_listener(gKeyboard, &kKeyboard, nullptr);
  } else if (!typing && gKeyboard != nullptr) {
    wl_keyboard_destroy(gKeyboard);
    gKeyboard = nullptr;
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeat = {Capabilities, SeatName};

}  // namespace

int main(int argc, char** argv) {
  gColour = argc > 1 ? static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 16)) : 0x204020;
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return 1;
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gCompositor == nullptr || gShm == nullptr || gWmBase == nullptr || gSeat == nullptr) return 1;
  xdg_wm_base_add_listener(gWmBase, &kWmBase, nullptr);
  wl_seat_add_listener(gSeat, &kSeat, nullptr);
  gSurface = wl_compositor_create_surface(gCompositor);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(gWmBase, gSurface);
  xdg_surface_add_listener(surface, &kSurface, nullptr);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &kToplevel, nullptr);
  xdg_toplevel_set_app_id(toplevel, "wisplet-test-window");
  // The whole output, where the compositor does not tile it so anyway; or full screen; or small.
  const std::string size = argc > 2 ? argv[2] : "";
  if (size == "fullscreen") {
    xdg_toplevel_set_fullscreen(toplevel, nullptr);
  } else if (size == "small") {
    gWidth = 400, gHeight = 300;
    xdg_toplevel_set_min_size(toplevel, gWidth, gHeight);
    xdg_toplevel_set_max_size(toplevel, gWidth, gHeight);
  } else {
    xdg_toplevel_set_maximized(toplevel);
  }
  wl_surface_commit(gSurface);
  // The signals come through a descriptor, beside the compositor's.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGUSR1);
  sigaddset(&signals, SIGUSR2);
  sigprocmask(SIG_BLOCK, &signals, nullptr);
  const int signalFd = signalfd(-1, &signals, SFD_CLOEXEC);
  for (;;) {
    while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
    wl_display_flush(display);
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0}, {signalFd, POLLIN, 0}};
    if (poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(display);
      continue;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      if (wl_display_read_events(display) < 0) return 0;
    } else {
      wl_display_cancel_read(display);
      if ((fds[0].revents & (POLLHUP | POLLERR)) != 0) return 0;
    }
    if (wl_display_dispatch_pending(display) < 0) return 0;
    signalfd_siginfo info{};
    if ((fds[1].revents & POLLIN) != 0 && read(signalFd, &info, sizeof info) == sizeof info) {
      if (info.ssi_signo == SIGUSR1)
        xdg_toplevel_unset_fullscreen(toplevel);
      else
        xdg_toplevel_set_fullscreen(toplevel, nullptr);
    }
  }
}
