// The version dialog's layout and its centring.
#include "ui/version_dialog.h"

#include "core/program_state.h"

namespace wisplet {
namespace {

platform::DialogControl Control(platform::DialogControl::Kind kind, const char* name,
                                const char* text, int left, int top, int width, int height,
                                platform::DialogFont font = {}) {
  platform::DialogControl control;
  control.kind = kind;
  control.name = name;
  control.text = text;
  control.left = left;
  control.top = top;
  control.width = width;
  control.height = height;
  control.font = std::move(font);
  return control;
}

}  // namespace

platform::DialogModel VersionDialogModel() {
  using Kind = platform::DialogControl::Kind;
  platform::DialogModel model;
  model.caption = "ﾊﾞｰｼﾞｮﾝ情報";
  model.clientWidth = 3945;
  model.clientHeight = 1140;
  model.showInTaskbar = false;
  model.fixedFrame = true;
  model.closeButton = true;
  model.controls.push_back(Control(Kind::Image, "Image1", "", 105, 195, 480, 480));
  model.controls.push_back(Control(Kind::Label, "Label2(0)", "WISPLET", 645, 150, 2385, 285,
                                   {"ＭＳ Ｐ明朝", 9.75, true}));
  model.controls.push_back(Control(Kind::Label, "Label2(1)", "Version " WISPLET_VERSION, 1515,
                                   525, 1515, 285, {"Times New Roman", 9.75, true}));
  platform::DialogControl ok =
      Control(Kind::Button, "Command1", "OK", 3075, 120, 795, 345, {"ＭＳ Ｐゴシック", 9, false});
  ok.isDefault = true;
  ok.closesDialog = true;
  model.controls.push_back(ok);
  // An etched separator across the whole width: white, a 2-pixel line, white.
  platform::DialogControl line2 = Control(Kind::Line, "Line1(2)", "", 0, 870, 4000, 0);
  line2.colour = 0x00FFFFFF;
  platform::DialogControl line3 = Control(Kind::Line, "Line1(3)", "", 0, 885, 4000, 0);
  line3.colour = 0x00000000;
  line3.thicknessPixels = 2;
  platform::DialogControl line4 = line2;
  line4.name = "Line1(4)";
  model.controls.push_back(line2);
  model.controls.push_back(line3);
  model.controls.push_back(line4);
  model.controls.push_back(Control(Kind::Label, "Label1", "A friend on your desktop.",
                                   780, 930, 2775, 225, {"ＭＳ Ｐゴシック", 9, false}));
  return model;
}

void frm_Version_Load(ProgramState& program, platform::Dialog& dialog) {
  platform::Platform& platform = program.Platform();
  const float w = dialog.OuterWidth();
  dialog.SetLeft(static_cast<float>((static_cast<double>(platform.ScreenWidth()) - w) / 2));
  const float h = dialog.OuterHeight();
  dialog.SetTop(static_cast<float>((static_cast<double>(platform.ScreenHeight()) - h) / 2));
}

void ShowVersionDialog(ProgramState& program) {
  const std::unique_ptr<platform::Dialog> dialog =
      program.Platform().CreateDialog(VersionDialogModel());
  frm_Version_Load(program, *dialog);
  dialog->ShowModal();
}

}  // namespace wisplet
