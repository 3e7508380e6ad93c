// What a character window does: takes a frame's shape and picture, steps its animation, is
// dragged with the left button and is raised above the other windows.
#pragma once

#include <cstdint>

#include "platform/platform.h"
#include "window/view_form.h"

namespace wisplet {

class ProgramState;

// Builds a region from record bytes and makes it the window's shape; ends the program with
// the matching message when the region cannot be built or the window refuses it.
void ShapeWindow(ProgramState& program, platform::WindowId hwnd, const std::uint8_t* record,
                 std::uint32_t byteCount);
// Gives the window the shape of frame index, then paints it with that frame's picture. Ends
// the program with its message when the shape cannot be built or applied.
void ApplyFrame(ProgramState& program, int index, frmView& window);
// The Timer event of a character window's animation timer.
void AnimationStep(ProgramState& program, frmView& window);
// The window's MouseDown: a left press drags the window until the button is released.
void BeginDrag(ProgramState& program, frmView& window, int button, int shift, float x, float y);
// Raises the window above all windows that are not topmost and shows it.
bool SetTopmost(ProgramState& program, platform::WindowId hwnd);

}  // namespace wisplet
