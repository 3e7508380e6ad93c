// Start-up: the Load event of the hidden work form.
#pragma once

#include <string>

namespace wisplet {

class ProgramState;

void frmWork_Load(ProgramState& program);
// The last component of a path: the folder's name and its menu caption.
std::string FolderName(const std::string& path);

}  // namespace wisplet
