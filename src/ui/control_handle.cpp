// The control handle's shape data, its placing and shaping, and the press that opens the menu.
#include "ui/control_handle.h"

#include "core/program_state.h"
#include "window/frm_view.h"

namespace wisplet {

void BuildControlRegionData(ProgramState& program) {
  ControlRegionRecord& record = program.gControlRegion[0];
  record.SetHeader(kRegionHeaderSize, kRdhRectangles, 7, 7 * kRegionRectSize, RegionRect{1, 1, 15, 15});
  static constexpr RegionRect kBadge[7] = {
      {1, 1, 13, 3}, {1, 3, 14, 5}, {1, 5, 15, 10}, {1, 10, 14, 12},
      {1, 12, 13, 13}, {3, 13, 12, 14}, {5, 14, 10, 15},
  };
  for (int i = 0; i < 7; ++i) record.SetRect(i, kBadge[i]);
}

void ShowControlForm(ProgramState& program) {
  platform::Platform& platform = program.Platform();
  program.frmControl.hwnd = platform.CreateWindow(platform::WindowKind::ControlHandle);
  platform.SetWindowPicture(program.frmControl.hwnd,
                            platform.LoadBuiltinPicture(platform::BuiltinPicture::ControlFace));
  program.frmControl.loaded = true;
  frmControl_Load(program);
  platform.ShowWindow(program.frmControl.hwnd);
}

void frmControl_Load(ProgramState& program) {
  platform::Platform& platform = program.Platform();
  const platform::WindowId hwnd = program.frmControl.hwnd;
  platform.MoveWindow(hwnd, 0, 0, platform.Width(hwnd), platform.Height(hwnd));
  SetControlSize(program);
  ApplyControlRegion(program, 0);
}

void SetControlSize(ProgramState& program) {
  platform::Platform& platform = program.Platform();
  platform.SetHeight(program.frmControl.hwnd, 240);
  platform.SetWidth(program.frmControl.hwnd, 240);
}

void ApplyControlRegion(ProgramState& program, int index) {
  const ControlRegionRecord& record = program.gControlRegion[static_cast<std::size_t>(index)];
  ShapeWindow(program, program.frmControl.hwnd, record.Data(), record.RegionDataByteCount());
}

std::optional<int> Label1_MouseDown(ProgramState& program, int button, int /*shift*/, float /*x*/,
                                    float /*y*/) {
  if (button != platform::kButtonRight) return std::nullopt;
  return program.Platform().PopupMenu(program.menu.PopupEntries());
}

}  // namespace wisplet
