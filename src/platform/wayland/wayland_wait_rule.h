// Whether a pass of the backend's loop sleeps on its timer alone and reads the compositor's
// socket only once the timer wakes it: sway answers every move of a layer surface with a
// configure of each one on the output, and a subsurface's new picture with the release of the
// one before; waking to read each batch would add half again to the wake-ups of moving
// characters, while nothing is waiting for those events.
#pragma once

#include <cstdint>
#include <optional>

namespace wisplet::platform::wayland {

// What the pass knows when it is about to wait.
struct LoopState {
  bool pointerOnOurs = false;    // the pointer is on one of the program's surfaces
  bool keyboardOnOurs = false;   // so is the keyboard
  bool menuOrDialogOpen = false; // a menu, popup, dialog or message box is open
  bool dragging = false;         // a character follows the pointer
  bool sendBlocked = false;      // the socket is full: requests wait for room in it
  // The characters are subsurfaces whose presses land on them alone (no viewport sizes the
  // characters' layer to take them): a press must be read as it comes, since sway lets the
  // pointer off a pressed subsurface before the characters' layer has caught it, and a press
  // read late lost its drag. Where the layer takes the presses on the characters' cores, sway
  // keeps the pointer on it from the press on, and a press may wait for the timer.
  bool pressesOnSubsurfaces = false;
  // How soon the next timer is due; none where no timer runs (or all stand still).
  std::optional<std::int64_t> timerInNs;
};

// How soon a timer must be due for the pass to sleep on it alone. What the compositor sends
// meanwhile is read at most this late, a pointer coming onto a character among it: the press
// that follows is then read at once, as it comes. The characters' motion ticks every 50 ms (a
// tick may fire up to 2 ms early to share a wake-up), so while they move every pass falls
// within it, and one frame of motion is about as late as a hover may be noticed.
inline constexpr std::int64_t kTimerAloneWithinNs = 52'000'000;

// True where the pass may sleep on the timer alone: nothing of the program waits for the
// pointer or the keyboard, nothing holds its own loop over the socket, every request has gone
// out, and a timer wakes the program soon anyway.
bool WaitsForTimerAlone(const LoopState& state);

}  // namespace wisplet::platform::wayland
