// Start-up: the Load event of the hidden work form.
#pragma once

#include <string>

namespace wisplet {

class Program;

void frmWork_Load(Program& program);
// Points the work form's file list at folder with the frame pattern and refreshes it.
void FillFileList(Program& program, const std::string& folder);
// The last component of a path: the folder's name and its menu caption.
std::string FolderName(const std::string& path);
// The program folder, the separator and a name, joined as text.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace wisplet
