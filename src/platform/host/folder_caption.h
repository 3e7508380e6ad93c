// The text a character folder is shown and remembered by, which on Linux is not always its
// name: a name there is bytes, and the packs made on Japanese Windows keep code page 932 ones.
#pragma once

#include <string>
#include <string_view>

namespace wisplet::host {

// The caption of the folder named name: on Windows the name itself; on Linux its reading by
// NameToUtf8Replacing (codepage.h), valid UTF-8 in every case. A path must keep the name: code
// page 932 has duplicate codes, and a replaced byte has no way back at all.
std::string FolderCaption(std::string_view name);

}  // namespace wisplet::host
