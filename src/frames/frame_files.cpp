// The frame files of a character folder and the paths to them.
#include "frames/frame_files.h"

#include "core/program_state.h"

namespace wisplet {

std::string JoinPath(const std::string& folder, const std::string& name) {
  // Always one separator after the program folder, also where that path ends in one.
  return folder + platform::kPathSeparator + name;
}

void FillFileList(ProgramState& program, const std::string& folder) {
  FileList& list = program.frmWork.File1;
  list.Path = folder;
  list.Pattern = kFramePattern;
  list.List = program.Platform().ListFiles(list.Path, list.Pattern);
}

}  // namespace wisplet
