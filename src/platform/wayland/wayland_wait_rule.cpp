// The rule that lets the backend's loop sleep on its timer alone.
#include "platform/wayland/wayland_wait_rule.h"

namespace wisplet::platform::wayland {

bool WaitsForTimerAlone(const LoopState& state) {
  if (state.pointerOnOurs || state.keyboardOnOurs || state.menuOrDialogOpen || state.dragging ||
      state.sendBlocked || state.pressesOnSubsurfaces)
    return false;
  return state.timerInNs.has_value() && *state.timerInNs <= kTimerAloneWithinNs;
}

}  // namespace wisplet::platform::wayland
