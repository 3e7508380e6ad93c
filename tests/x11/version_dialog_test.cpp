// The version dialog's window as the backend makes it, against the program's model at 96 DPI:
// the window of the client area's size, every control drawn at its place in twips in the face
// its model names, the window's caption, class and icon, and the window showing the picture
// the drawing module made of it.
#include <gtest/gtest.h>

#include <string>

#include "platform/drawn/drawing_library.h"
#include "platform/x11/x11_dialog.h"
#include "platform/x11/x11_platform.h"
#include "ui/version_dialog.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using namespace std::chrono_literals;

TEST(VersionDialogLayout, TheWindowHoldsEveryControlAtItsTwipsInItsFace) {
  platform::x11::X11Platform platform;
  ASSERT_EQ(platform.DeviceTwipsPerPixel(), 15.0f) << "the main run is at 96 DPI";
  const platform::DialogModel model = VersionDialogModel();
  const std::unique_ptr<platform::Dialog> dialog = platform.CreateDialog(model);
  platform::x11::DialogWindow& window = static_cast<platform::x11::X11Dialog&>(*dialog).Window();
  const auto px = [](int twips) { return twips / 15; };  // every place is whole
  EXPECT_EQ(window.Width(), 263);
  EXPECT_EQ(window.Height(), 76);

  int parts = 0;
  for (const platform::DialogControl& control : model.controls) {
    if (control.kind == platform::DialogControl::Kind::Line) continue;
    SCOPED_TRACE(control.name);
    const platform::drawn::DialogPart* part = nullptr;
    for (const platform::drawn::DialogPart& p :
         platform::drawn::ViewOf(window.View()).Layout().parts)
      if (p.name == control.name) part = &p;
    ASSERT_NE(part, nullptr);
    ++parts;
    EXPECT_EQ(part->place, (platform::ScreenRect{px(control.left), px(control.top),
                                                 px(control.width), px(control.height)}));
    if (control.kind == platform::DialogControl::Kind::Image) continue;
    EXPECT_EQ(part->text, control.text);
    const platform::drawn::FontSpec face = platform::drawn::DialogFont(control.font);
    EXPECT_EQ(part->font.families, face.families);
    EXPECT_EQ(part->font.bold, control.font.bold);
  }
  EXPECT_EQ(parts, 5) << "the image, three labels and the button";

  // Shown, the window is the picture, with the caption and the class the program's windows
  // carry, and the program's icon.
  Probe probe;
  const xcb_window_t native = window.Id();
  std::vector<std::uint32_t> shown, drawn;
  bool watchdogFired = false;
  Later later(platform);
  later.Run(600, [&] {
    shown = probe.Image(native, 0, 0, window.Width(), window.Height());
    const platform::drawing::Picture picture = window.View().Draw();
    for (int y = 0; y < picture.Height(); ++y)
      for (int x = 0; x < picture.Width(); ++x) drawn.push_back(picture.Pixel(x, y));
    platform.CloseModal();
  });
  later.Watchdog(6000, &watchdogFired);
  dialog->ShowModal();
  EXPECT_FALSE(watchdogFired);
  ASSERT_EQ(shown.size(), drawn.size());
  ASSERT_FALSE(shown.empty());
  int wrong = 0;
  for (std::size_t i = 0; i < shown.size(); ++i)
    wrong += (shown[i] & 0xFFFFFF) != (drawn[i] & 0xFFFFFF);
  EXPECT_EQ(wrong, 0) << "pixels that differ from the drawing module's picture";
  EXPECT_EQ(probe.Property(native, "_NET_WM_NAME"), model.caption);
  EXPECT_EQ(probe.Property(native, "WM_CLASS"), std::string("wisplet\0wisplet\0", 16));
  const std::vector<std::uint32_t> icon = probe.Cardinals(native, "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u);
  EXPECT_EQ(icon.size(), 2 + static_cast<std::size_t>(icon[0]) * icon[1]);
  const std::vector<std::uint32_t> protocols = probe.Cardinals(native, "WM_PROTOCOLS");
  ASSERT_EQ(protocols.size(), 1u);
  EXPECT_EQ(protocols[0], probe.Atom("WM_DELETE_WINDOW"));
}

}  // namespace
}  // namespace wisplet::x11test
