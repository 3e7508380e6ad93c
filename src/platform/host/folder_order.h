// The order of the character folders: the names compared upper-cased, unit by unit, as
// Windows' file system keeps the entries of a folder, so that one collection of character
// folders lists alike, and starts with the same folder, on every system.
#pragma once

#include <string_view>

namespace wisplet::host {

// Whether the folder named a comes before the folder named b (both names in UTF-8): their
// UTF-16 code units are compared one by one as numbers, each upper-cased first. Names that are
// alike upper-cased (possible on Linux only) keep the order of their bytes. A byte that is not
// part of valid UTF-8 stands for a lone surrogate of its own, so every name has a place.
bool FolderNameBefore(std::string_view a, std::string_view b);

// The upper case of one UTF-16 code unit by the system's simple case mapping, one unit for
// one unit and independent of the user's language; the unit itself where it has none.
char16_t UpperCaseUnit(char16_t unit);

}  // namespace wisplet::host
