// The Wayland window the compositor tests click on: full screen, one colour, and a line on
// standard output for every button pressed on it, so that a test sees where a click landed.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdio>
#include <cstring>

#include "wayland_tool.h"
#include "xdg-shell-client-protocol.h"

namespace wisplet::wayland_tool {
namespace {

// Shows one full-screen surface filled with a single colour and reports button presses on it as
// lines of text. The listeners share one Window through their data pointer: the registry fills in
// the globals, the seat takes and drops the pointer, and the configure events set the size and
// paint. RunWindow needs the globals bound before it makes the surface, and a picture is attached
// only once the compositor has configured that surface. From then on everything happens inside the
// dispatch loop.
struct Window {
  std::uint32_t colour = 0;
  wl_compositor* compositor = nullptr;
  wl_shm* shm = nullptr;
  wl_seat* seat = nullptr;
  xdg_wm_base* shell = nullptr;
  wl_pointer* pointer = nullptr;
  wl_surface* surface = nullptr;
  // The buffer last painted, replaced at each configure; null before the first one and after a
  // Paint that failed.
  wl_buffer* buffer = nullptr;
  int width = 0, height = 0;
  // Where the pointer was last seen, relative to the surface. Button events carry no position of
  // their own, so PointerButton reads it here.
  double x = 0, y = 0;
};

// The pong has to carry the ping's own serial; a client that does not answer may be treated as
// hung.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) { xdg_wm_base_pong(shell, serial); }
const xdg_wm_base_listener kShellListener = {Ping};

// A buffer of the window's size in its one colour.
wl_buffer* Paint(Window& w) {
  // Four bytes a pixel and no padding: 640 x 480 gives a stride of 2560 and a size of 1228800
  // bytes.
  const int stride = w.width * 4;
  const int size = stride * w.height;
  const int fd = memfd_create("wisplet-test-window", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
  void* data = mmap(nullptr, static_cast<std::size_t>(size), PROT_READ | PROT_WRITE, MAP_SHARED,
                    fd, 0);
  if (data == MAP_FAILED) {
    close(fd);
    return nullptr;
  }
  auto* pixels = static_cast<std::uint32_t*>(data);
  // XRGB8888 ignores the top byte, so it is simply filled: 0x3A6EA5 is stored as 0xFF3A6EA5.
  for (int i = 0; i < w.width * w.height; ++i) pixels[i] = 0xFF000000u | w.colour;
  munmap(data, static_cast<std::size_t>(size));
  wl_shm_pool* pool = wl_shm_create_pool(w.shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, w.width, w.height, stride, WL_SHM_FORMAT_XRGB8888);
  // The pool and the descriptor can go at once: the buffer keeps the pool's memory alive, and
  // libwayland duplicates a descriptor when it queues the request.
  wl_shm_pool_destroy(pool);
  close(fd);
  return buffer;
}

void ToplevelConfigure(void* data, xdg_toplevel*, std::int32_t width, std::int32_t height,
                       wl_array*) {
  auto& w = *static_cast<Window*>(data);
  // A size of zero leaves the choice to the client, so the former size stays, 640 x 480 at first.
  // Nothing is painted here: the xdg_surface configure that closes the sequence does that in
  // SurfaceConfigure.
  if (width > 0 && height > 0) {
    w.width = width;
    w.height = height;
  }
}
void ToplevelClose(void*, xdg_toplevel*) {}
void ToplevelBounds(void*, xdg_toplevel*, std::int32_t, std::int32_t) {}
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) {}
const xdg_toplevel_listener kToplevelListener = {ToplevelConfigure, ToplevelClose, ToplevelBounds,
                                                 ToplevelCapabilities};

void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
  auto& w = *static_cast<Window*>(data);
  // The acknowledgement must come before the commit below, which is what applies it together with
  // the new buffer and its damage.
  xdg_surface_ack_configure(surface, serial);
  if (w.buffer != nullptr) wl_buffer_destroy(w.buffer);
  w.buffer = Paint(w);
  if (w.buffer == nullptr) return;
  wl_surface_attach(w.surface, w.buffer, 0, 0);
  wl_surface_damage(w.surface, 0, 0, w.width, w.height);
  wl_surface_commit(w.surface);
}
const xdg_surface_listener kSurfaceListener = {SurfaceConfigure};

// Positions come as 24.8 fixed point: 25728 is 100.5. Entering already tells a position, so a
// press with no motion before it is still reported where it landed.
void PointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x,
                  wl_fixed_t y) {
  auto& w = *static_cast<Window*>(data);
  w.x = wl_fixed_to_double(x);
  w.y = wl_fixed_to_double(y);
}
void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  PointerEnter(data, nullptr, 0, nullptr, x, y);
}
// Reports presses and leaves releases out. The position is cut to whole pixels, 100.5 to 100.
void PointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                   std::uint32_t state) {
  const auto& w = *static_cast<Window*>(data);
  if (state != WL_POINTER_BUTTON_STATE_PRESSED) return;
  std::printf("press %u %d %d\n", button, static_cast<int>(w.x), static_cast<int>(w.y));
  // Standard output to a pipe or a file is buffered in blocks; without the flush a waiting test
  // would not see the line.
  std::fflush(stdout);
}
void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The slots follow the protocol's event order. The seat is bound at version 1, whose pointers send
// nothing later than axis, so the handlers from PointerFrame on only fill their slots.
const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisDiscrete};

void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto& w = *static_cast<Window*>(data);
  const bool has = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  // A pointer that went away (the seat's last device) is taken afresh when one comes back.
  if (!has && w.pointer != nullptr) {
    // A plain destroy, as the release request came with version 3 of the seat's interfaces and
    // this one is bound at 1.
    wl_pointer_destroy(w.pointer);
    w.pointer = nullptr;
  } else if (has && w.pointer == nullptr) {
    w.pointer = wl_seat_get_pointer(seat);
    wl_pointer_add_listener(w.pointer, &kPointerListener, &w);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// Called once for each global announced. Binding at version 1 keeps the events to the oldest set,
// and of several seats the first is kept.
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t) {
  auto& w = *static_cast<Window*>(data);
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    w.compositor = static_cast<wl_compositor*>(
        wl_registry_bind(registry, name, &wl_compositor_interface, 1));
  } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
    w.shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && w.seat == nullptr) {
    w.seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    // The listener is added before events are dispatched again; the seat's first capabilities
    // event would otherwise be dropped, and no pointer taken.
    wl_seat_add_listener(w.seat, &kSeatListener, &w);
  } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
    w.shell = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(w.shell, &kShellListener, &w);
  }
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

}  // namespace

int RunWindow(std::uint32_t colour) {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no Wayland display\n");
    return 1;
  }
  Window w;
  w.colour = colour;
  w.width = 640;  // until the compositor says otherwise
  w.height = 480;
  wl_registry_add_listener(wl_display_get_registry(display), &kRegistryListener, &w);
  // By the end of this round trip the globals present at the start have been announced and bound,
  // so a null one below is truly not offered.
  wl_display_roundtrip(display);
  if (w.compositor == nullptr || w.shm == nullptr || w.shell == nullptr) {
    std::fprintf(stderr, "the compositor lacks wl_compositor, wl_shm or xdg_wm_base\n");
    return 1;
  }
  w.surface = wl_compositor_create_surface(w.compositor);
  xdg_surface* surface = xdg_wm_base_get_xdg_surface(w.shell, w.surface);
  xdg_surface_add_listener(surface, &kSurfaceListener, &w);
  xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
  xdg_toplevel_add_listener(toplevel, &kToplevelListener, &w);
  xdg_toplevel_set_title(toplevel, "wisplet test window");
  xdg_toplevel_set_app_id(toplevel, "wisplet-test-window");
  xdg_toplevel_set_fullscreen(toplevel, nullptr);
  // This first commit carries no buffer on purpose: xdg-shell makes it the request for a
  // configure, and attaching a buffer before that is a protocol error.
  wl_surface_commit(w.surface);
  // Tells that the set-up is done, not that the window shows: its picture waits for the first
  // configure, handled in the loop below.
  std::printf("started\n");
  std::fflush(stdout);
  // Dispatching sends what is queued, waits for events and calls the listeners. It gives -1 once
  // the connection is lost; a close request does not end the loop, as ToplevelClose does nothing.
  while (wl_display_dispatch(display) != -1) {
  }
  return 0;
}

}  // namespace wisplet::wayland_tool
