// The menu commands. Each setting command stores its value in the current folder's settings
// file at once; nothing is saved on exit.
#include "ui/menu_commands.h"

#include "core/program_state.h"
#include "core/settings.h"
#include "core/spawner.h"
#include "frames/frame_files.h"
#include "frames/load_frame.h"
#include "ui/version_dialog.h"
#include "window/view_form.h"

namespace wisplet {
namespace {

void WriteChar(ProgramState& program, const char* section, const char* key,
               const std::string& value) {
  WriteCharSetting(program.programFolder, program.gCurrentFolder, section, key, value);
}

bool InArray(int command, int base, const MenuArray& array) {
  return command >= base && command < base + array.Count();
}

}  // namespace

void RunMenuCommand(ProgramState& program, int command) {
  frmMenu& menu = program.menu;
  if (command == kCmdVersion) {
    mver_Click(program);
  } else if (command == kCmdExit) {
    mend_Click(program);
  } else if (InArray(command, kCmdCountBase, menu.mCountNum)) {
    mCountNum_Click(program, command - kCmdCountBase);
  } else if (InArray(command, kCmdLocationBase, menu.mLocation)) {
    mLocation_Click(program, command - kCmdLocationBase);
  } else if (InArray(command, kCmdMovingBase, menu.mMoving)) {
    mMoving_Click(program, command - kCmdMovingBase);
  } else if (InArray(command, kCmdSpeedBase, menu.mDousaSpeed)) {
    mDousaSpeed_Click(program, command - kCmdSpeedBase);
  } else if (InArray(command, kCmdFavouriteBase, menu.mokiniiri)) {
    mokiniiri_Click(program, command - kCmdFavouriteBase);
  }
}

void mCountNum_Click(ProgramState& program, int index) {
  program.menu.mCountNum.SelectOneItem(index);
  static const char* const kValues[] = {"1", "3", "5"};
  WriteChar(program, "Char", "Count", kValues[index]);
  SpawnCharacters(program);
}

void mDousaSpeed_Click(ProgramState& program, int index) {
  program.menu.mDousaSpeed.SelectOneItem(index);
  static const int kIntervals[] = {500, 250, 80};
  static const char* const kTokens[] = {"遅い", "普通", "速い"};
  WriteChar(program, "Anim", "Mode", kTokens[index]);
  const std::size_t n = program.gViews.size();
  for (std::size_t i = 0; i < n; ++i) program.gViews[i]->Timer1.SetInterval(kIntervals[index]);
}

void mLocation_Click(ProgramState& program, int index) {
  program.menu.mLocation.SelectOneItem(index);
  static const char* const kTokens[] = {"中心", "乱数"};
  // Only stored: the next spawn reads it.
  WriteChar(program, "Location", "Mode", kTokens[index]);
}

void mMoving_Click(ProgramState& program, int index) {
  program.menu.mMoving.SelectOneItem(index);
  static const char* const kTokens[] = {"静止", "直線", "浮遊", "跳ねる"};
  program.gMoveMode = kTokens[index];
  WriteChar(program, "Move", "Mode", program.gMoveMode);
}

void mver_Click(ProgramState& program) { ShowVersionDialog(program); }

void mend_Click(ProgramState& program) {
  program.UnloadPictureStore();
  program.Platform().EndProgram();
}

void mokiniiri_Click(ProgramState& program, int index) {
  MenuArray& favourites = program.menu.mokiniiri;
  program.frmWork.Timer1.SetEnabled(false);
  const std::size_t n = program.gViews.size();
  for (std::size_t i = 0; i < n; ++i) program.gViews[i]->Timer1.SetEnabled(false);
  program.UnloadPictureStore();
  favourites.SelectOneItem(index);
  // The folder is reached by its own name and remembered by its caption.
  const MenuItem chosen = favourites(index);
  const std::string folder = JoinPath(program.programFolder, chosen.Folder);
  FillFileList(program, folder);
  if (program.frmWork.File1.ListCount() == 0) {
    program.Fatal("対象となるファイルが存在しません。", platform::MessageIcon::Error);
  }
  program.gFrameCount = 0;
  program.gCurrentFolder = chosen.Folder;
  const std::vector<std::string> files = program.frmWork.File1.List;
  for (const std::string& file : files) {
    if (program.gFrameCount >= kMaxFrames) break;  // the frame table is full
    LoadFrame(program, JoinPath(folder, file));
  }
  // A folder none of whose files decodes is a folder without frame images: end before any
  // settings file names it.
  if (program.gFrameCount == 0) {
    program.Fatal("対象となるファイルが存在しません。", platform::MessageIcon::Error);
  }
  // A caption the settings file cannot hold (a line break, too long) is not written there, so
  // the folder is not remembered; it is marked all the same, being the one shown.
  const bool storable = AppSettingHolds(program.programFolder, "Setting", "Folder", chosen.Caption);
  if (storable) WriteAppSetting(program.programFolder, "Setting", "Folder", chosen.Caption);
  std::string v = ReadAppSetting(program.programFolder, "Setting", "Folder");
  int marked = -1;
  for (int i = 0; i < favourites.Count(); ++i) {
    favourites(i).Checked = false;
    if (favourites(i).Caption == v) marked = i;
  }
  // Two folders whose names read as one text both match it: the one chosen is marked, and
  // at most one item ever is.
  if (chosen.Caption == v) marked = index;
  if (marked < 0) v = favourites(0).Caption;
  if (!storable) marked = index;
  if (marked >= 0) favourites(marked).Checked = true;
  WriteAppSetting(program.programFolder, "Setting", "Folder", v);
  SpawnCharacters(program);
}

}  // namespace wisplet
