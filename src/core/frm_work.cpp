// Start-up: shows the control handle, lists the character folders, chooses the current one by
// the program settings file, loads its frames and hands over to the spawner.
#include "core/frm_work.h"

#include "core/program_state.h"
#include "core/settings.h"
#include "core/spawner.h"
#include "frames/frame_files.h"
#include "frames/load_frame.h"
#include "platform/host/folder_caption.h"
#include "ui/control_handle.h"

namespace wisplet {

std::string FolderName(const std::string& path) {
  const std::size_t separator = path.rfind(platform::kPathSeparator);
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

void frmWork_Load(ProgramState& program) {
  platform::Platform& platform = program.Platform();
  BuildControlRegionData(program);
  ShowControlForm(program);
  program.Reseed();
  program.gFrameCount = 0;
  program.programFolder = platform.ProgramFolder();
  const std::vector<std::string> subFolders = platform.ListSubfolders(program.programFolder);
  if (subFolders.empty()) {
    program.FailStart("対象となるフォルダが存在しません。",
                      "no character folder in " + program.programFolder);
  }
  MenuArray& favourites = program.menu.mokiniiri;
  int i = 0;
  for (const std::string& subFolder : subFolders) {
    if (i > 0) favourites.Load("");
    favourites(i).Folder = FolderName(subFolder);
    favourites(i).Caption = host::FolderCaption(favourites(i).Folder);
    ++i;
  }
  std::string v = ReadAppSetting(program.programFolder, "Setting", "Folder");
  int c = -1;
  for (int index = 0; index < favourites.Count(); ++index) {
    favourites(index).Checked = false;
    if (favourites(index).Caption == v) c = index;
  }
  if (c == -1) {
    c = 0;
    v = favourites(0).Caption;
  }
  WriteAppSetting(program.programFolder, "Setting", "Folder", v);
  // The folder is reached by its own name; the caption is only its text.
  const std::string folder = JoinPath(program.programFolder, favourites(c).Folder);
  FillFileList(program, folder);
  // A folder without frames ends the start-up, as the folder switch does, with its message.
  if (program.frmWork.File1.ListCount() == 0) {
    program.FailStart("対象となるファイルが存在しません。",
                      "no frame file (" + std::string(kFramePattern) + ") in " + folder);
  }
  program.gCurrentFolder = favourites(c).Folder;
  const std::vector<std::string> files = program.frmWork.File1.List;
  for (const std::string& file : files) {
    if (program.gFrameCount >= kMaxFrames) break;  // the frame table is full
    LoadFrame(program, JoinPath(folder, file));
  }
  // Files that match the pattern but none of which decodes leave nothing to show.
  if (program.gFrameCount == 0) {
    program.FailStart("対象となるファイルが存在しません。", "no frame file in " + folder + " can be read");
  }
  favourites(c).Checked = true;
  SpawnCharacters(program);
}

}  // namespace wisplet
