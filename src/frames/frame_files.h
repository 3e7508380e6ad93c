// Where a character folder's frame files are found: the work form's file list pointed at the
// folder, and the paths joined to reach the folder and its files.
#pragma once

#include <string>

namespace wisplet {

class ProgramState;

// Points the work form's file list at folder with the frame pattern and refreshes it.
void FillFileList(ProgramState& program, const std::string& folder);
// The program folder, the separator and a name, joined as text.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace wisplet
