// The control handle: a 14 x 14-pixel badge in the screen's top-left corner, cut by a built-in
// region record, that pops up the menu on a right press.
#pragma once

#include <optional>

namespace wisplet {

class ProgramState;

// Fills record 0 of gControlRegion with the badge's header and seven rectangles.
void BuildControlRegionData(ProgramState& program);
// Loads and shows the handle (modeless); its Load places, sizes and shapes it first.
void ShowControlForm(ProgramState& program);
void frmControl_Load(ProgramState& program);
void SetControlSize(ProgramState& program);
void ApplyControlRegion(ProgramState& program, int index);
// The MouseDown of the label that covers the whole handle: a right press pops up the menu.
// Gives the command chosen there, for the program to run.
std::optional<int> Label1_MouseDown(ProgramState& program, int button, int shift, float x,
                                    float y);

}  // namespace wisplet
