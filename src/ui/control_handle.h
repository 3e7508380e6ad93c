// The control handle: a 14 x 14-pixel badge in the screen's top-left corner, cut by a built-in
// region record, that pops up the menu on a right press.
#pragma once

namespace wisplet {

class Program;

// Fills record 0 of gControlRegion with the badge's header and seven rectangles.
void BuildControlRegionData(Program& program);
// Loads and shows the handle (modeless); its Load places, sizes and shapes it first.
void ShowControlForm(Program& program);
void frmControl_Load(Program& program);
void SetControlSize(Program& program);
void ApplyControlRegion(Program& program, int index);
// The MouseDown of the label that covers the whole handle.
void Label1_MouseDown(Program& program, int button, int shift, float x, float y);

}  // namespace wisplet
