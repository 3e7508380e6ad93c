// The backend on a high-DPI desktop (Xft.dpi set with xrdb): the program sees a 96-DPI screen
// of device pixels / scale, and everything it places, presses and drags counts whole program
// pixels of scale x scale device pixels; pictures go to the server scaled; the version dialog is
// laid out at the desktop's own DPI.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <QProcess>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <tuple>

#include "desktop_dpi.h"
#include "platform/drawn/drawing_library.h"
#include "platform/x11/x11_dialog.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_platform.h"
#include "test_process.h"
#include "ui/version_dialog.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using namespace std::chrono_literals;
using platform::WindowKind;

// The display's DPI for the test's life; the next test finds no resources.
class DrawingScaleTest : public testing::Test {
 protected:
  void TearDown() override { testsupport::ClearXResources(std::getenv("DISPLAY")); }
  void SetDpi(int dpi) { ASSERT_TRUE(testsupport::SetDesktopDpi(std::getenv("DISPLAY"), dpi)); }
  static DesktopSettings Forced(int scale) {
    DesktopSettings settings;
    settings.forcedScale = scale;
    return settings;
  }
  Probe probe;
};

TEST_F(DrawingScaleTest, TheProgramSeesANinetySixDpiScreenOfDevicePixelsOverTheScale) {
  struct Case {
    int dpi;
    int forced;  // the "Scale" setting; 0 for none
    int scale;
    float twipsPerPixel;
  };
  const Case cases[] = {
      {120, 0, 1, 12},  {144, 0, 2, 15}, {192, 0, 2, 15}, {192, 1, 1, 7.5f},
      {192, 3, 3, 15},  {96, 2, 2, 15},  {480, 0, 4, 15},
      // Below 96 DPI, as Windows reports no less: a 96-DPI screen of device pixels.
      {72, 0, 1, 15},   {48, 0, 1, 15},  {24, 0, 1, 15},   {72, 2, 2, 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.dpi) + " DPI, Scale=" + std::to_string(c.forced));
    SetDpi(c.dpi);
    platform::x11::X11Platform platform(Forced(c.forced));
    const int s = c.scale;
    EXPECT_EQ(platform.DrawingScale(), s);
    EXPECT_EQ(platform.TwipsPerPixelX(), c.twipsPerPixel);
    EXPECT_EQ(platform.TwipsPerPixelY(), c.twipsPerPixel);
    EXPECT_FLOAT_EQ(platform.DeviceTwipsPerPixel(), 1440.0f / static_cast<float>(c.dpi));
    // 1024 x 768 device pixels, rounded down to whole program pixels.
    EXPECT_EQ(platform.ScreenWidth(), static_cast<float>(1024 / s) * c.twipsPerPixel);
    EXPECT_EQ(platform.ScreenHeight(), static_cast<float>(768 / s) * c.twipsPerPixel);
    EXPECT_EQ(platform.GetSystemMetrics(platform::SM_CYFULLSCREEN), 768 / s);
    // A window stands on whole program pixels (101.5 rounds to even, 102) and is scale times
    // its size on the screen; it reads back in the program's twips.
    const platform::WindowId w = platform.CreateWindow(WindowKind::Character);
    const double tpp = c.twipsPerPixel;
    platform.MoveWindow(w, 101.5 * tpp, 37 * tpp, 40 * tpp, 30 * tpp);
    platform.ShowWindow(w);
    platform.DoEvents();
    platform.Flush();
    platform.Conn().Sync();
    const Probe::Geometry g = probe.RootGeometry(platform.NativeWindow(w));
    EXPECT_EQ(g.x, 102 * s);
    EXPECT_EQ(g.y, 37 * s);
    EXPECT_EQ(g.width, 40 * s);
    EXPECT_EQ(g.height, 30 * s);
    EXPECT_EQ(platform.Left(w), 102 * tpp);
    EXPECT_EQ(platform.Width(w), 40 * tpp);
  }
}

class Presses : public platform::EventSink {
 public:
  void OnTimer(platform::TimerId) override {}
  void OnMouseDown(platform::WindowId window, int button, int, float x, float y) override {
    lastX = x;
    lastY = y;
    if (onPress) onPress(window, button);
  }
  float lastX = -1, lastY = -1;
  std::function<void(platform::WindowId, int)> onPress;
};

TEST_F(DrawingScaleTest, PressesAndDragsCountWholeProgramPixels) {
  SetDpi(192);
  platform::x11::X11Platform platform;
  Presses presses;
  platform.SetEventSink(&presses);
  const platform::WindowId w = platform.CreateWindow(WindowKind::Character);
  platform.MoveWindow(w, 100 * 15.0, 100 * 15.0, 50 * 15.0, 50 * 15.0);  // device 200 to 300
  platform.ShowWindow(w);
  platform.SetTopmost(w);
  platform.DoEvents();
  platform.Flush();
  platform.Conn().Sync();
  bool returned = false;
  presses.onPress = [&](platform::WindowId window, int button) {
    if (button != platform::kButtonLeft || window != w) return;
    platform.RunMoveLoop(window);
    returned = true;
  };
  Later later(platform);
  // Pressed 11, 15 device pixels into the window: program pixels 5 and 7. Then the pointer
  // goes 31 right and 21 down: the window follows by 15 and 10 program pixels.
  ASSERT_TRUE(Xdotool({"mousemove", "211", "215", "mousedown", "1"}));
  later.Xdotool(300, {"mousemove", "230", "225"});
  later.Xdotool(600, {"mousemove", "242", "236"});
  later.Xdotool(900, {"mouseup", "1"});
  ASSERT_TRUE(RunEventsUntil(platform, [&] { return returned; }));
  platform.Conn().Sync();
  EXPECT_EQ(presses.lastX, 5 * 15.0f);
  EXPECT_EQ(presses.lastY, 7 * 15.0f);
  const Probe::Geometry g = probe.RootGeometry(platform.NativeWindow(w));
  EXPECT_EQ(g.x, 230);
  EXPECT_EQ(g.y, 220);
  EXPECT_EQ(platform.Left(w), 115 * 15.0);
  EXPECT_EQ(platform.Top(w), 110 * 15.0);
  Xdotool({"mousemove", "900", "700"});
}

TEST_F(DrawingScaleTest, APictureGoesToTheServerScaledBandByBandAndKeepsItsOwnPixels) {
  SetDpi(192);
  platform::x11::X11Platform platform;
  // 4,096 pixels wide, 8,192 as drawn: the widest a frame may be at scale 2, and more rows
  // than one band takes, so that bands end inside a scaled row pair.
  const int width = 4096, height = 600;
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x * 7) & 0xff, (y * 13) & 0xff, ((x ^ y) * 3) & 0xff));
  TempFolder folder;
  const std::string path = folder.File("wide.bmp");
  ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
  const platform::DecodedPicture decoded = platform.DecodePicture(path);
  ASSERT_EQ(decoded.status, platform::DecodeStatus::Ok);
  // What the program reads stays the picture's own.
  EXPECT_EQ(decoded.width, width);
  EXPECT_EQ(decoded.picture->Width(), width);
  EXPECT_EQ(decoded.picture->Height(), height);
  ASSERT_EQ(decoded.pixels.size(), static_cast<std::size_t>(width) * height);
  auto* picture = dynamic_cast<platform::x11::X11Picture*>(decoded.picture.get());
  ASSERT_NE(picture, nullptr);
  const xcb_pixmap_t pixmap = picture->Pixmap();
  platform.Flush();
  platform.Conn().Sync();

  const int drawnWidth = 2 * width, drawnHeight = 2 * height;
  const int band = platform.Conn().Upload().BandRows(static_cast<std::size_t>(drawnWidth) * 4, drawnHeight);
  ASSERT_LT(band, drawnHeight) << "the picture fits one band: no band ends inside it";
  // Each row around the first band's end, and the last one.
  for (const int y : {band - 2, band - 1, band, band + 1, drawnHeight - 1}) {
    SCOPED_TRACE("drawn row " + std::to_string(y));
    auto reply = std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)>(
        xcb_get_image_reply(probe.Raw(),
                            xcb_get_image(probe.Raw(), XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, 0,
                                          static_cast<std::int16_t>(y),
                                          static_cast<std::uint16_t>(drawnWidth), 1, ~0u),
                            nullptr),
        &std::free);
    ASSERT_TRUE(reply);
    const auto* row = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
    int wrong = 0;
    for (int x = 0; x < drawnWidth; ++x) {
      const std::uint32_t bgr =
          decoded.pixels[static_cast<std::size_t>(y / 2) * width + static_cast<std::size_t>(x / 2)];
      const std::uint32_t rgb = ((bgr & 0xff) << 16) | (bgr & 0xff00) | ((bgr >> 16) & 0xff);
      wrong += (row[x] & 0xFFFFFF) != rgb;
    }
    EXPECT_EQ(wrong, 0);
  }
}

// The version dialog as laid out at the display's DPI, whatever that is: the main run's 96,
// and 144 and 192 in runs of their own (below), as a desktop sets its DPI before it starts
// its programs.
TEST(DialogAtTheDesktopsDpi, HoldsItsTextsAndMeasuresInTheProgramsUnits) {
  platform::x11::X11Platform platform;
  const double dpi = 1440.0 / platform.DeviceTwipsPerPixel();
  const int s = platform.DrawingScale();
  const std::unique_ptr<platform::Dialog> dialog = platform.CreateDialog(VersionDialogModel());
  platform::x11::DialogWindow& window = static_cast<platform::x11::X11Dialog&>(*dialog).Window();
  const auto device = [dpi](int twips) { return static_cast<int>(std::nearbyint(twips * dpi / 1440)); };
  EXPECT_EQ(window.Width(), device(3945));
  EXPECT_EQ(window.Height(), device(1140));
  // No window manager, no frame: the outer size is the client area's, in the program's twips.
  EXPECT_FLOAT_EQ(dialog->OuterWidth(), static_cast<float>(window.Width() * platform.TwipsPerPixelX() / s));
  EXPECT_FLOAT_EQ(dialog->OuterHeight(), static_cast<float>(window.Height() * platform.TwipsPerPixelY() / s));

  int labels = 0;
  for (const platform::DialogControl& control : VersionDialogModel().controls) {
    if (control.kind != platform::DialogControl::Kind::Label &&
        control.kind != platform::DialogControl::Kind::Button)
      continue;
    SCOPED_TRACE(control.name);
    const platform::drawn::DialogPart* shown = nullptr;
    for (const platform::drawn::DialogPart& part :
         platform::drawn::ViewOf(window.View()).Layout().parts)
      if (part.name == control.name) shown = &part;
    ASSERT_NE(shown, nullptr);
    ++labels;
    const platform::ScreenRect& g = shown->place;
    EXPECT_EQ(std::tuple(g.x, g.y, g.width, g.height),
              std::tuple(device(control.left), device(control.top), device(control.width),
                         device(control.height)));
    // The text is laid out at the desktop's DPI and fits the control on one line, as on
    // Windows.
    platform::drawn::Layout text(platform::drawn::TextOf(*platform.Drawing("the dialog")),
                                 shown->font);
    text.SetText(shown->text, true);
    const double em = control.font.points * dpi / 72;
    EXPECT_GE(text.Height(), em - 1) << "at " << dpi << " DPI";
    EXPECT_LE(text.Height(), em * 1.6) << "at " << dpi << " DPI";
    EXPECT_LE(text.Width(), g.width) << "at " << dpi << " DPI";
    EXPECT_LE(text.Height(), g.height) << "at " << dpi << " DPI";
  }
  EXPECT_EQ(labels, 4);

  // The place the program gives lands on the nearest device pixel.
  dialog->SetLeft(1000.5f);
  dialog->SetTop(333);
  const xcb_window_t native = window.Id();
  Probe probe;
  Probe::Geometry placed;
  bool watchdogFired = false;
  Later later(platform);
  later.Run(500, [&] {
    placed = probe.RootGeometry(native);
    QProcess::startDetached("xdotool", {"key", "Return"});
  });
  later.Watchdog(6000, &watchdogFired);
  dialog->ShowModal();
  EXPECT_FALSE(watchdogFired);
  const double devicePerTwip = s / static_cast<double>(platform.TwipsPerPixelX());
  EXPECT_EQ(placed.x, static_cast<int>(std::nearbyint(1000.5 * devicePerTwip)));
  EXPECT_EQ(placed.y, static_cast<int>(std::nearbyint(333 * devicePerTwip)));
}

TEST(DialogAtHighDpi, HoldsItsTextsAt144And192Dpi) {
  char self[4096] = {};
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  for (const int dpi : {144, 192}) {
    SCOPED_TRACE(std::to_string(dpi) + " DPI");
    TempFolder folder;
    testsupport::SpawnOptions options;
    options.environment = {"WISPLET_X11_TEST_DPI=" + std::to_string(dpi)};
    options.outputFile = folder.File("run.log");
    const pid_t child = testsupport::Spawn(
        {self, "--gtest_filter=DialogAtTheDesktopsDpi.*", "--gtest_brief=1"}, options);
    ASSERT_GT(child, 0);
    const std::optional<int> status = testsupport::WaitExit(child, 40s);
    if (!status) testsupport::Stop(child);
    std::ifstream log(options.outputFile);
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << text.str();
  }
}

}  // namespace
}  // namespace wisplet::x11test
