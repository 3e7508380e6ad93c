// Shaping, animating, dragging and raising a character window.
#include "window/frm_view.h"

#include "core/program_state.h"

namespace wisplet {

void ShapeWindow(ProgramState& program, platform::WindowId hwnd, const std::uint8_t* record,
                 std::uint32_t byteCount) {
  platform::Platform& platform = program.Platform();
  auto region = platform.CreateRegion(record, byteCount);
  if (region == nullptr) {
    program.Fatal("リージョンデータの読み込みに失敗しました。", platform::MessageIcon::None);
  }
  if (!platform.SetWindowRegion(hwnd, std::move(region))) {
    program.Fatal("ウィンドウの整形に失敗しました。", platform::MessageIcon::None);
  }
}

void ApplyFrame(ProgramState& program, int index, frmView& window) {
  platform::Platform& platform = program.Platform();
  platform.DoEvents();
  // The byte count comes from the record's own header and never reaches past the record.
  const FrameRegionRecord& record = program.gFrameRegion()[static_cast<std::size_t>(index)];
  ShapeWindow(program, window.hwnd(), record.Data(), record.RegionDataByteCount());
  // The shape changes before the picture, so a frame never shows through the old outline.
  const auto& pictures = program.PictureStore().Pic;
  const std::size_t slot = static_cast<std::size_t>(index);
  platform.SetWindowPicture(window.hwnd(), slot < pictures.size() ? pictures[slot] : nullptr);
}

void AnimationStep(ProgramState& program, frmView& window) {
  if (window.bMoving) return;
  window.Timer1.SetEnabled(false);
  ApplyFrame(program, window.poi, window);
  window.poi = window.poi + 1;
  if (window.poi > program.gFrameCount - 1) window.poi = 0;
  program.Platform().DoEvents();
  window.Timer1.SetEnabled(true);
}

void BeginDrag(ProgramState& program, frmView& window, int button, int /*shift*/, float /*x*/,
               float /*y*/) {
  if (button != platform::kButtonLeft) return;
  window.Timer1.SetEnabled(false);
  window.bMoving = true;
  program.Platform().RunMoveLoop(window.hwnd());
  window.bMoving = false;
  window.Timer1.SetEnabled(true);
}

bool SetTopmost(ProgramState& program, platform::WindowId hwnd) {
  return program.Platform().SetTopmost(hwnd);
}

}  // namespace wisplet
