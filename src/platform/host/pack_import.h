// Unpacking a character pack (a ZIP archive, often made on Japanese Windows) into the program
// folder: every archive is treated as hostile, and an import either makes all of its character
// folders or writes nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wisplet::host {

// What one archive may hold at most; beyond any of these it is refused whole.
struct ImportLimits {
  std::size_t entries = 20000;
  std::uint64_t totalBytes = std::uint64_t{1} << 30;  // unpacked, all entries together
  std::size_t nameBytes = 255;                        // one folder or file name, decoded
  std::size_t pathBytes = 1024;                       // a whole path inside the archive
  std::size_t depth = 16;                             // folders inside folders
};

struct ImportResult {
  bool ok = false;
  std::vector<std::string> made;  // the character folders made, in name order
  std::vector<std::string> left;  // entries not imported, each with the reason
  std::string error;              // why the archive was refused; nothing was written then
};

// Names are UTF-8 where the archive marks them so or where every name is UTF-8, else code page
// 932; "\" separates folders like "/". Only files and folders are accepted: a link, a device, a
// named pipe or a socket refuses the archive, and so does a name that climbs out ("..", an
// absolute or drive path) or holds control characters, and a folder at one of the program's
// own names (own_names.h). Each top folder holding frame files (framePattern, such as
// "*.ico;*.bmp;*.gif") becomes a character folder; frames at the top become a folder named
// after the archive. An archive without a frame file, or with a character folder whose name the
// program folder has already (names compared in Unicode's composed form), is refused, and so
// is a damaged archive: an entry whose data fails its CRC, or that unpacks to more than it
// declares (stopped there). The folders are unpacked into a hidden temporary folder inside the
// program folder and renamed into place at the end; what an import killed midway left there
// goes at the next import (RemoveStaleImports).
ImportResult ImportPack(const std::string& archive, const std::string& programFolder,
                        const std::string& framePattern, const ImportLimits& limits = {});

// Removes what imports killed midway left in the program folder: their hidden temporary
// folders, and the character folders of a pack of several that had landed only in part (a pack
// that landed whole stays). Leaves everything alone while an import is running there. The
// program calls it at its start, once the program folder is chosen.
void RemoveStaleImports(const std::string& programFolder);

}  // namespace wisplet::host
