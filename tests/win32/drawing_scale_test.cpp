// The drawing scale on real windows. At a scale s every pixel of the program is s x s device
// pixels: window sizes and places, shapes, pictures, the badge and the floor, while the program
// itself computes what it computes on a 96-DPI screen. The whole program is started on a folder
// of the test, at the prefix's DPI (WISPLET_TEST_DPI, 96 when unset) with and without "Scale".
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "core/desktop_settings.h"
#include "core/program.h"
#include "motion/mod_move.h"
#include "platform/win32/twips.h"
#include "tests/win32/win32_test_pictures.h"
#include "tests/win32/win32_test_support.h"
#include "ui/menu_model.h"
#include "window/frm_view.h"

namespace wisplet::win32 {
namespace {

using testing::Rgb;

RECT WindowPlace(HWND hwnd) {
  RECT rect{};
  GetWindowRect(hwnd, &rect);
  return rect;
}

std::vector<RECT> Scaled(std::vector<RECT> rects, int s) {
  for (RECT& r : rects) r = RECT{r.left * s, r.top * s, r.right * s, r.bottom * s};
  return rects;
}

void ExpectShape(HWND hwnd, const std::vector<RECT>& want, const std::string& what) {
  const std::vector<RECT> shape = testing::ShapeOf(hwnd);
  ASSERT_EQ(shape.size(), want.size()) << what;
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_TRUE(EqualRect(&shape[i], &want[i]))
        << what << ": rectangle " << i << " is " << shape[i].left << "," << shape[i].top << ","
        << shape[i].right << "," << shape[i].bottom;
  }
}

// ---- the backend alone, at a forced scale

DesktopSettings Forced(int scale) {
  DesktopSettings settings;
  settings.forcedScale = scale;
  return settings;
}

TEST(Win32DrawingScale, PressesAndPlacesTheSystemMadeReadAsTheProgramsPixels) {
  Win32Platform platform(GetModuleHandleW(nullptr), Forced(3));
  ASSERT_EQ(platform.DrawingScale(), 3);
  ASSERT_FLOAT_EQ(platform.TwipsPerPixelX(), 15);
  testing::Sink sink;
  float pressX = -1, pressY = -1;
  sink.onMouseDown = [&](platform::WindowId, int, int, float x, float y) {
    pressX = x;
    pressY = y;
  };
  platform.SetEventSink(&sink);
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  HWND hwnd = platform.NativeWindow(id);
  // Device pixel (8, 9) lies in the program's pixel (2, 3).
  SendMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 9));
  EXPECT_FLOAT_EQ(pressX, 30);
  EXPECT_FLOAT_EQ(pressY, 45);

  platform.MoveWindow(id, 10 * 15, -7 * 15, 4 * 15, 5 * 15);
  RECT rect = WindowPlace(hwnd);
  EXPECT_EQ(rect.left, 30);
  EXPECT_EQ(rect.top, -21);
  EXPECT_EQ(rect.right - rect.left, 12);
  EXPECT_EQ(rect.bottom - rect.top, 15);
  // A drag by the system leaves a window anywhere: it reads as the pixel it lies in.
  SetWindowPos(hwnd, nullptr, 101, -1, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  EXPECT_DOUBLE_EQ(platform.Left(id), 33 * 15);
  EXPECT_DOUBLE_EQ(platform.Top(id), -1 * 15);
  // The next placing by the program puts it back on the grid of its pixels.
  platform.SetLeft(id, platform.Left(id));
  EXPECT_EQ(WindowPlace(hwnd).left, 99);
}

TEST(Win32DrawingScale, AShapeFollowsItsRecordWhenTheRecordChangesInPlace) {
  Win32Platform platform(GetModuleHandleW(nullptr), Forced(2));
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  platform.MoveWindow(id, 0, 0, 20 * 15, 20 * 15);
  // One record, as a frame table slot, filled twice as a later folder would refill it.
  std::vector<std::uint8_t> record(32 + 16 * 4, 0);
  auto fill = [&](const std::vector<RECT>& rects) {
    const std::uint32_t header[] = {32, 1, static_cast<std::uint32_t>(rects.size()),
                                    static_cast<std::uint32_t>(16 * rects.size())};
    std::memcpy(record.data(), header, sizeof header);
    for (std::size_t i = 0; i < rects.size(); ++i) std::memcpy(record.data() + 32 + 16 * i, &rects[i], 16);
  };
  for (const std::vector<RECT>& rects : {std::vector<RECT>{{1, 0, 5, 3}, {0, 3, 9, 4}},
                                         std::vector<RECT>{{2, 2, 3, 3}}}) {
    fill(rects);
    ASSERT_TRUE(platform.SetWindowRegion(
        id, platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size()))));
    ExpectShape(platform.NativeWindow(id), Scaled(rects, 2), "scale 2");
  }
  // What is no region data at scale 1 is none at scale 2.
  record[0] = 33;
  EXPECT_EQ(platform.CreateRegion(record.data(), static_cast<std::uint32_t>(record.size())), nullptr);
}

// ---- the whole program at the prefix's DPI

int TestDpi() {
  const char* dpi = std::getenv("WISPLET_TEST_DPI");
  return dpi != nullptr && *dpi != '\0' ? std::atoi(dpi) : 96;
}

// Forwards the window system's events to the program, and the test's own timer to the test.
class ForwardingSink : public platform::EventSink {
 public:
  ForwardingSink(Program& program, platform::TimerId mine, std::function<void()> onMine)
      : program_(program), mine_(mine), onMine_(std::move(onMine)) {}
  void OnTimer(platform::TimerId timer) override {
    if (timer == mine_) {
      onMine_();
    } else {
      program_.OnTimer(timer);
    }
  }
  void OnMouseDown(platform::WindowId window, int button, int shift, float x, float y) override {
    program_.OnMouseDown(window, button, shift, x, y);
  }

 private:
  Program& program_;
  platform::TimerId mine_;
  std::function<void()> onMine_;
};

// The frame: 40 x 40, cut away around a block of 30 x 25 pixels in a checkerboard of red and
// green, with one blue pixel below it.
constexpr std::uint32_t kKey = Rgb(255, 0, 255), kRed = Rgb(255, 0, 0), kGreen = Rgb(0, 160, 0),
                        kBlue = Rgb(0, 0, 255);
std::uint32_t FramePixel(int x, int y) {
  if (x == 20 && y == 35) return kBlue;
  if (x >= 5 && x < 35 && y >= 5 && y < 30) return (x + y) % 2 == 0 ? kRed : kGreen;
  return kKey;
}
const std::vector<RECT> kFrameShape = {{5, 5, 35, 30}, {20, 35, 21, 36}};
const std::vector<RECT> kBadgeShape = {{1, 1, 13, 3},   {1, 3, 14, 5},   {1, 5, 15, 10}, {1, 10, 14, 12},
                                       {1, 12, 13, 13}, {3, 13, 12, 14}, {5, 14, 10, 15}};

class Win32DesktopDpi : public ::testing::TestWithParam<const char*> {};

TEST_P(Win32DesktopDpi, TheProgramIsDrawnAtItsScale) {
  const std::string forced = GetParam();
  HDC screen = GetDC(nullptr);
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  ASSERT_EQ(dpi, TestDpi()) << "the Wine prefix is not at the DPI this run is for";
  EXPECT_TRUE(IsProcessDPIAware()) << "the manifest makes the program aware of the system DPI";
  const int s = forced.empty() ? ScaleForDpi(dpi) : std::atoi(forced.c_str());
  const float tpp = s >= 2 ? 15.0f : 1440.0f / static_cast<float>(dpi);
  const std::string what = "at " + std::to_string(dpi) + " DPI with Scale=" + forced;

  testing::TempFolder folder;
  std::vector<std::vector<std::uint32_t>> rows(40, std::vector<std::uint32_t>(40));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) rows[y][x] = FramePixel(x, y);
  std::filesystem::create_directories(folder.Path() / "Pip");
  folder.Write("Pip/01.bmp", testing::Bmp24(40, rows));
  folder.Write("WISPLET.ini", "[Setting]\r\nFolder=Pip\r\n" + (forced.empty() ? "" : "Scale=" + forced + "\r\n"));
  testing::FolderPlatform platform(folder.Utf8(), ReadDesktopSettings(folder.Utf8()));
  ASSERT_EQ(platform.DrawingScale(), s) << what;
  ASSERT_FLOAT_EQ(platform.TwipsPerPixelY(), tpp) << what;

  Program program(platform);
  program.Start();
  ASSERT_EQ(program.gViews.size(), 1u) << what;
  frmView& view = *program.gViews[0];
  HWND character = platform.NativeWindow(view.hwnd());
  HWND badge = platform.NativeWindow(program.frmControl.hwnd);
  testing::PumpFor(platform, 300);  // painted

  // The screen and the floor metrics as a 96-DPI program sees them (at scale 1, as they are).
  const int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
  EXPECT_FLOAT_EQ(platform.ScreenWidth(), static_cast<float>(cx / s) * tpp) << what;
  EXPECT_FLOAT_EQ(platform.ScreenHeight(), static_cast<float>(cy / s) * tpp) << what;
  const int fullScreen = GetSystemMetrics(SM_CYFULLSCREEN) / s, caption = GetSystemMetrics(SM_CYCAPTION) / s;
  EXPECT_EQ(platform.GetSystemMetrics(SM_CYFULLSCREEN), fullScreen) << what;
  EXPECT_EQ(platform.GetSystemMetrics(SM_CYCAPTION), caption) << what;

  // The character: s times the frame, its top-left corner at the middle of the screen, its
  // shape and pixels in blocks of s x s.
  RECT place = WindowPlace(character);
  EXPECT_EQ(place.right - place.left, 40 * s) << what;
  EXPECT_EQ(place.bottom - place.top, 40 * s) << what;
  EXPECT_NEAR(place.left, cx / 2, s) << what;
  EXPECT_NEAR(place.top, cy / 2, s) << what;
  EXPECT_EQ(place.left % s, 0) << what;
  ExpectShape(character, Scaled(kFrameShape, s), what + ", the character");
  HDC dc = GetDC(character);
  int wrong = 0;
  for (int y = 4 * s; y < 12 * s; ++y)
    for (int x = 4 * s; x < 12 * s; ++x)
      if (FramePixel(x / s, y / s) != kKey && GetPixel(dc, x, y) != FramePixel(x / s, y / s)) ++wrong;
  for (int y = 35 * s; y < 36 * s; ++y)
    for (int x = 20 * s; x < 21 * s; ++x)
      if (GetPixel(dc, x, y) != kBlue) ++wrong;
  ReleaseDC(character, dc);
  EXPECT_EQ(wrong, 0) << what << ": device pixels unlike their frame pixel";

  // The badge: 240 twips square (16 of the program's pixels at 15 twips each, 16 s device
  // pixels), its shape scaled.
  const RECT badgePlace = WindowPlace(badge);
  EXPECT_EQ(badgePlace.left, 0) << what;
  EXPECT_EQ(badgePlace.top, 0) << what;
  EXPECT_EQ(badgePlace.right, TwipsToPixels(240, tpp) * s) << what;
  EXPECT_EQ(badgePlace.bottom, TwipsToPixels(240, tpp) * s) << what;
  ExpectShape(badge, Scaled(kBadgeShape, s), what + ", the badge");

  // Walking right, 16 twips a tick: 15 ticks are 240 twips (16 of the program's pixels at
  // 15 twips each), s device pixels for each of them.
  program.gMoveMode = "\xe7\x9b\xb4\xe7\xb7\x9a";  // 直線
  view.rndx = 50;
  view.rndm = 0;
  const LONG walkFrom = WindowPlace(character).left;
  for (int tick = 0; tick < 15; ++tick) MotionTick(program);
  EXPECT_EQ(WindowPlace(character).left - walkFrom, TwipsToPixels(240, tpp) * s) << what;

  // Bouncing: a character that reaches the floor line lands with its bottom on it.
  program.gMoveMode = "\xe8\xb7\xb3\xe3\x81\xad\xe3\x82\x8b";  // 跳ねる
  const double floorLine = static_cast<double>(tpp) * (fullScreen + caption);
  view.yPos = static_cast<float>(floorLine - view.Height() - 1);
  view.yVeloc = 0;
  view.xVelocInit = 0;
  MotionTick(program);
  EXPECT_EQ(WindowPlace(character).bottom, (fullScreen + caption) * s) << what;

  // The version dialog: laid out at the real DPI, centred on the primary monitor.
  const platform::TimerId look = platform.CreateTimer();
  RECT dialogPlace{}, dialogClient{};
  bool labelsFit = true;
  ForwardingSink sink(program, look, [&] {
    HWND dialog = FindWindowW(L"WispletVersionDialog", nullptr);
    if (dialog == nullptr || !IsWindowVisible(dialog)) return;
    dialogPlace = WindowPlace(dialog);
    GetClientRect(dialog, &dialogClient);
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
      wchar_t name[16] = {};
      GetClassNameW(child, name, 16);
      const std::wstring text = testing::WindowText(child);
      if (std::wstring(name) != L"Static" || text.empty()) continue;
      HDC childDc = GetDC(child);
      HGDIOBJ old = SelectObject(childDc, reinterpret_cast<HFONT>(SendMessageW(child, WM_GETFONT, 0, 0)));
      SIZE extent{};
      GetTextExtentPoint32W(childDc, text.c_str(), static_cast<int>(text.size()), &extent);
      SelectObject(childDc, old);
      ReleaseDC(child, childDc);
      RECT client{};
      GetClientRect(child, &client);
      if (extent.cx > client.right || extent.cy > client.bottom) labelsFit = false;
    }
    PostMessageW(dialog, WM_CLOSE, 0, 0);
    platform.SetTimer(look, 50, false);
  });
  platform.SetEventSink(&sink);
  platform.SetTimer(look, 50, true);
  program.ChooseCommand(kCmdVersion);
  platform.SetEventSink(&program);
  ASSERT_GT(dialogPlace.right, 0) << what << ": the dialog was not seen";
  const float layout = 1440.0f / static_cast<float>(dpi);
  EXPECT_EQ(dialogClient.right, TwipsToPixels(3945, layout)) << what;
  EXPECT_EQ(dialogClient.bottom, TwipsToPixels(1140, layout)) << what;
  EXPECT_NEAR(dialogPlace.left + dialogPlace.right, cx, s + 1) << what;
  EXPECT_NEAR(dialogPlace.top + dialogPlace.bottom, cy, s + 1) << what;
  EXPECT_TRUE(labelsFit) << what << ": a label is too small for its text";
}

// The automatic scale of the DPI, and the two forced ones.
INSTANTIATE_TEST_SUITE_P(Scales, Win32DesktopDpi, ::testing::Values("", "1", "3"));

}  // namespace
}  // namespace wisplet::win32
