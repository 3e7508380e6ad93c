// Reads and normalises the four character settings, writes them all back, marks the setting
// menus, creates the configured number of characters and starts the motion timer.
#include "core/spawner.h"

#include "core/numbers.h"
#include "core/program_state.h"
#include "core/settings.h"
#include "motion/mod_move.h"
#include "window/frm_view.h"

namespace wisplet {
namespace {

// A read of the current folder's settings file.
std::string ReadChar(ProgramState& program, const char* section, const char* key) {
  return ReadCharSetting(program.programFolder, program.gCurrentFolder, section, key);
}

void WriteChar(ProgramState& program, const char* section, const char* key,
               const std::string& value) {
  WriteCharSetting(program.programFolder, program.gCurrentFolder, section, key, value);
}

}  // namespace

// Each setting takes the same path: clear its menu's marks, read the text, replace an unknown
// value with a default, mark one item and write the accepted value back. Frame 0 must be loaded
// beforehand, because its size is given to every new window.
void SpawnCharacters(ProgramState& program) {
  platform::Platform& platform = program.Platform();
  frmMenu& menu = program.menu;
  program.Reseed();
  // MotionTick walks gViews by index, so its timer stays off from before the list is emptied until
  // each new view has its motion state.
  program.frmWork.Timer1.SetEnabled(false);
  program.gViews.clear();  // destroys every old window and its animation timer

  menu.mCountNum.ClearAll();
  program.gCharCountText = ReadChar(program, "Char", "Count");
  // Text other than exactly "3" or "5", empty text included, means one character: "4" marks item 0
  // and is written back as "1".
  int count = 1;
  int countItem = 0;
  if (program.gCharCountText == "3") {
    count = 3;
    countItem = 1;
  } else if (program.gCharCountText == "5") {
    count = 5;
    countItem = 2;
  }
  menu.mCountNum(countItem).Checked = true;
  WriteChar(program, "Char", "Count", std::to_string(count));

  menu.mMoving.ClearAll();
  program.gMoveMode = ReadChar(program, "Move", "Mode");
  static const char* const kMoves[] = {"静止", "直線", "浮遊", "跳ねる"};
  // The index in kMoves is also the menu index. No match leaves -1 and falls back to 静止, which has
  // no branch in MotionTick, so the characters stay put.
  int moveItem = -1;
  for (int i = 0; i < 4; ++i) {
    if (program.gMoveMode == kMoves[i]) moveItem = i;
  }
  if (moveItem < 0) {
    program.gMoveMode = kMoves[0];
    moveItem = 0;
  }
  menu.mMoving(moveItem).Checked = true;
  WriteChar(program, "Move", "Mode", program.gMoveMode);

  menu.mLocation.ClearAll();
  program.gLocationMode = ReadChar(program, "Location", "Mode");
  if (program.gLocationMode != "中心" && program.gLocationMode != "乱数") {
    program.gLocationMode = "中心";
  }
  menu.mLocation(program.gLocationMode == "乱数" ? 1 : 0).Checked = true;
  WriteChar(program, "Location", "Mode", program.gLocationMode);

  menu.mDousaSpeed.ClearAll();
  std::string speed = ReadChar(program, "Anim", "Mode");
  int interval = 250;
  int speedItem = 1;
  if (speed == "遅い") {
    interval = 500;
    speedItem = 0;
  } else if (speed == "速い") {
    interval = 80;
    speedItem = 2;
  } else if (speed != "普通") {
    // Only the text needs replacing, as interval and speedItem already hold the values for 普通.
    speed = "普通";
  }
  menu.mDousaSpeed(speedItem).Checked = true;
  WriteChar(program, "Anim", "Mode", speed);

  for (int i = 1; i <= count; ++i) {
    program.gViews.push_back(std::make_shared<frmView>(platform, platform::WindowKind::Character));
    const std::shared_ptr<frmView> view = program.gViews.back();
    const std::int32_t screenW = CLng(platform.ScreenWidth());
    const std::int32_t screenH = CLng(platform.ScreenHeight());
    std::int32_t left = screenW / 2;
    std::int32_t top = screenH / 2;
    if (program.gLocationMode == "乱数") {
      // r1 for the left edge is drawn first; each product is formed in double precision.
      const double r1 = program.Random().Next();
      // The offset of a quarter screen keeps the left edge off the screen's first quarter: with
      // screenW 19200 and r1 0.25, 2400 + 4800 gives 7200.
      left = CLng(Floor(r1 * (screenW / 2))) + screenW / 4;
      const double r2 = program.Random().Next();
      top = CLng(Floor(r2 * (screenH / 2))) + screenH / 4;
    }
    view->Move(left, top, program.gFrameWidth[0], program.gFrameHeight[0]);
    view->Show();
    ApplyFrame(program, 0, *view);
    SetTopmost(program, view->hwnd());
    view->Timer1.SetInterval(interval);
    // InitMotion copies the window's Left and Top into xPos and yPos, so it has to follow Move.
    InitMotion(program, *view);
  }
  // Set while the timer is still off, so the 50 ms countdown starts with the enabling call.
  program.frmWork.Timer1.SetInterval(50);
  program.frmWork.Timer1.SetEnabled(true);
}

}  // namespace wisplet
