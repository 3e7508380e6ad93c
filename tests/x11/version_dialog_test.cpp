// The version dialog as Qt lays it out, against the program's model of it at 96 DPI: every
// control at its place in twips, and every face the model names drawn in a font of its kind.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QWidget>
#include <map>
#include <string>

#include "platform/x11/x11_dialog.h"
#include "ui/version_dialog.h"

namespace wisplet::x11test {
namespace {

TEST(VersionDialogLayout, ControlsStandAtTheirTwipsAndFacesResolveToFontsOfTheirKind) {
  constexpr int kTwipsPerPixel = 15;  // 96 DPI
  const platform::DialogModel model = VersionDialogModel();
  const platform::x11::ModelDialog dialog(model, kTwipsPerPixel);
  const auto px = [](int twips) { return twips / kTwipsPerPixel; };  // every place is whole
  EXPECT_EQ(dialog.width(), 263);
  EXPECT_EQ(dialog.height(), 76);

  // Mincho and Times New Roman are serif faces, the Gothic face is a sans one; each stands in
  // with a Debian font of its metrics. 9.75 points are 13 pixels at 96 DPI, 9 points 12.
  struct Drawn {
    const char* family;
    int pixels;
  };
  const std::map<std::string, Drawn> fonts = {
      {"Label2(0)", {"IPAPMincho", 13}},
      {"Label2(1)", {"Liberation Serif", 13}},
      {"Command1", {"IPAPGothic", 12}},
      {"Label1", {"IPAPGothic", 12}},
  };
  int widgets = 0;
  for (const platform::DialogControl& control : model.controls) {
    if (control.kind == platform::DialogControl::Kind::Line) continue;
    SCOPED_TRACE(control.name);
    const auto* widget = dialog.findChild<QWidget*>(QString::fromStdString(control.name));
    ASSERT_NE(widget, nullptr);
    ++widgets;
    EXPECT_EQ(widget->geometry(),
              QRect(px(control.left), px(control.top), px(control.width), px(control.height)));
    const auto drawn = fonts.find(control.name);
    if (drawn == fonts.end()) continue;
    const QFontInfo info(widget->font());
    EXPECT_EQ(info.family().toStdString(), drawn->second.family);
    EXPECT_EQ(info.pixelSize(), drawn->second.pixels);
    EXPECT_EQ(info.bold(), control.font.bold);
  }
  EXPECT_EQ(widgets, 5) << "the image, three labels and the button";
}

}  // namespace
}  // namespace wisplet::x11test
