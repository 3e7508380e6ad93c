// The tests' pointer and keyboard on a headless compositor, through its virtual pointer and
// virtual keyboard (wlroots) or its fake input (KWin): runs the commands of its command line in
// order and exits 0 when all went through.
//   wisplet-test-pointer WIDTH HEIGHT (move X Y | down | up | right | key CODE | wait MS)...
// down and up are the left button's; right is a click of the right button; key CODE a press
// and release of a key by its Linux key code.
// WIDTH x HEIGHT is the layout the absolute places are given in.
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>
#include <wayland-client.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fake-input-client-protocol.h"
#include "virtual-keyboard-unstable-v1-client-protocol.h"
#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

namespace {

zwlr_virtual_pointer_manager_v1* gManager = nullptr;
zwp_virtual_keyboard_manager_v1* gKeyboards = nullptr;
org_kde_kwin_fake_input* gFakeInput = nullptr;
wl_seat* gSeat = nullptr;

std::uint32_t gFakeInputVersion = 0;

void Global(void*, wl_registry* registry, std::uint32_t name, const char* interface, std::uint32_t version) {
  if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
    gManager = static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
  else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
    gKeyboards = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  else if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0) {
    // 4: keys as well.
    gFakeInputVersion = version < 4 ? version : 4;
    gFakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, gFakeInputVersion));
  }
  else if (std::strcmp(interface, wl_seat_interface.name) == 0 && gSeat == nullptr)
    gSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
}
void GlobalRemove(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistry = {Global, GlobalRemove};

std::uint32_t NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::uint32_t>(t.tv_sec * 1000 + t.tv_nsec / 1000000);
}

// The virtual keyboard's keymap: the keys the tests press, each at its Linux code plus 8 (as
// XKB numbers them), one level each. The compositor wants a whole keymap before any key.
constexpr char kKeymap[] = R"(xkb_keymap {
  xkb_keycodes "wisplet" {
    minimum = 8; maximum = 255;
    <ESC> = 9; <RTRN> = 36; <SPCE> = 65; <KPEN> = 104; <HOME> = 110; <UP> = 111; <PGUP> = 112;
    <LEFT> = 113; <RGHT> = 114; <END> = 115; <DOWN> = 116; <PGDN> = 117;
  };
  xkb_types "wisplet" {
    type "ONE_LEVEL" { modifiers = none; map[none] = Level1; level_name[Level1] = "Any"; };
  };
  xkb_compatibility "wisplet" { };
  xkb_symbols "wisplet" {
    key <ESC> { [ Escape ] }; key <RTRN> { [ Return ] }; key <SPCE> { [ space ] };
    key <KPEN> { [ KP_Enter ] }; key <HOME> { [ Home ] }; key <UP> { [ Up ] };
    key <PGUP> { [ Prior ] }; key <LEFT> { [ Left ] }; key <RGHT> { [ Right ] };
    key <END> { [ End ] }; key <DOWN> { [ Down ] }; key <PGDN> { [ Next ] };
  };
};
)";

// A virtual keyboard of the seat's with that keymap (given in a memory file, with its ending
// zero); null where the compositor makes none.
zwp_virtual_keyboard_v1* MakeKeyboard() {
  if (gKeyboards == nullptr || gSeat == nullptr) return nullptr;
  const int fd = memfd_create("wisplet-test-keymap", MFD_CLOEXEC);
  if (fd < 0) return nullptr;
  const bool written = write(fd, kKeymap, sizeof kKeymap) == static_cast<ssize_t>(sizeof kKeymap);
  if (!written) {
    close(fd);
    return nullptr;
  }
  zwp_virtual_keyboard_v1* keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(gKeyboards, gSeat);
  zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd, sizeof kKeymap);
  close(fd);
  return keyboard;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: wisplet-test-pointer WIDTH HEIGHT (move X Y | down | up | right | key CODE | wait MS)...\n", stderr);
    return 2;
  }
  const auto width = static_cast<std::uint32_t>(std::atoi(argv[1]));
  const auto height = static_cast<std::uint32_t>(std::atoi(argv[2]));
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fputs("wisplet-test-pointer: no compositor\n", stderr);
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistry, nullptr);
  wl_display_roundtrip(display);
  if (gManager == nullptr && gFakeInput == nullptr) {
    std::fputs("wisplet-test-pointer: the compositor offers no virtual pointer or fake input\n", stderr);
    return 1;
  }
  zwlr_virtual_pointer_v1* pointer = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  if (gManager != nullptr) {
    pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(gManager, gSeat);
    // The keyboard only for commands with keys: a seat with a keyboard is another seat.
    for (int i = 3; i < argc && keyboard == nullptr; ++i)
      if (std::strcmp(argv[i], "key") == 0) keyboard = MakeKeyboard();
  } else {
    org_kde_kwin_fake_input_authenticate(gFakeInput, "wisplet tests", "drive the pointer");
  }
  // A headless seat gains a pointer (and a keyboard) with the virtual devices: the clients are
  // told so and take theirs first.
  wl_display_roundtrip(display);
  usleep(200 * 1000);
  for (int i = 3; i < argc; ++i) {
    const std::string command = argv[i];
    if (command == "move" && i + 2 < argc) {
      const auto x = static_cast<std::uint32_t>(std::atoi(argv[++i]));
      const auto y = static_cast<std::uint32_t>(std::atoi(argv[++i]));
      if (pointer != nullptr)
        zwlr_virtual_pointer_v1_motion_absolute(pointer, NowMs(), x, y, width, height);
      else
        org_kde_kwin_fake_input_pointer_motion_absolute(gFakeInput, wl_fixed_from_int(static_cast<int>(x)),
                                                        wl_fixed_from_int(static_cast<int>(y)));
    } else if (command == "down" || command == "up" || command == "right") {
      const std::uint32_t button = command == "right" ? BTN_RIGHT : BTN_LEFT;
      for (const std::uint32_t state : {WL_POINTER_BUTTON_STATE_PRESSED, WL_POINTER_BUTTON_STATE_RELEASED}) {
        if ((command == "down" && state != WL_POINTER_BUTTON_STATE_PRESSED) ||
            (command == "up" && state != WL_POINTER_BUTTON_STATE_RELEASED))
          continue;
        if (pointer != nullptr) {
          zwlr_virtual_pointer_v1_button(pointer, NowMs(), button, state);
          zwlr_virtual_pointer_v1_frame(pointer);
        } else {
          org_kde_kwin_fake_input_button(gFakeInput, button, state);
        }
      }
    } else if (command == "key" && i + 1 < argc) {
      // A key's press and release by its Linux key code.
      const auto code = static_cast<std::uint32_t>(std::atoi(argv[++i]));
      if (keyboard != nullptr) {
        for (const std::uint32_t state : {WL_KEYBOARD_KEY_STATE_PRESSED, WL_KEYBOARD_KEY_STATE_RELEASED})
          zwp_virtual_keyboard_v1_key(keyboard, NowMs(), code, state);
      } else if (gFakeInput != nullptr && gFakeInputVersion >= 4) {
        org_kde_kwin_fake_input_keyboard_key(gFakeInput, code, WL_KEYBOARD_KEY_STATE_PRESSED);
        org_kde_kwin_fake_input_keyboard_key(gFakeInput, code, WL_KEYBOARD_KEY_STATE_RELEASED);
      } else {
        std::fputs("wisplet-test-pointer: the compositor takes no keys from this tool\n", stderr);
        return 3;
      }
    } else if (command == "wait" && i + 1 < argc) {
      usleep(static_cast<useconds_t>(std::atoi(argv[++i])) * 1000);
      continue;
    } else {
      std::fprintf(stderr, "wisplet-test-pointer: cannot read %s\n", command.c_str());
      return 2;
    }
    if (pointer != nullptr) zwlr_virtual_pointer_v1_frame(pointer);
    if (wl_display_roundtrip(display) < 0) return 1;
  }
  if (keyboard != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard);
  if (gKeyboards != nullptr) zwp_virtual_keyboard_manager_v1_destroy(gKeyboards);
  if (pointer != nullptr)   zwlr_virtual_pointer_v1_destroy(pointer);
  if (gManager != nullptr) zwlr_virtual_pointer_manager_v1_destroy(gManager);
  if (gFakeInput != nullptr) org_kde_kwin_fake_input_destroy(gFakeInput);
  if (gSeat != nullptr) wl_seat_destroy(gSeat);
  wl_registry_destroy(registry);
  wl_display_roundtrip(display);
  wl_display_disconnect(display);
  return 0;
}
