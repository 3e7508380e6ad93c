// The pages of code and read-only data that the program's start touched, given back once before
// the first menu: a running program reads only a part of them again.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/drawn/font_pages.h"

namespace wisplet::platform::drawn {

// The never-writable load segments of the objects loaded in this process (code, read-only data,
// the symbol tables), page-aligned inwards, from their program headers: neither the data that
// relocation wrote before it was made read-only, nor any segment of an object whose code the
// loader wrote into (text relocations), nor the kernel's vDSO.
std::vector<Mapping> NeverWritableSegments();

// Of the text of /proc/self/smaps, the lines of the mappings that hold no page of their own
// (no page written since it was read from the file: a debugger's or a probe's breakpoint is
// such a page), in the form of /proc/self/maps.
std::string UnwrittenMappings(std::string_view smaps);

// Drops the resident pages of those segments from the process's memory, where each lies in one
// read-only private file mapping that holds no page of its own: they come back unchanged from
// the page cache when they are read again. Whether anything went.
bool GiveBackStartPages();

}  // namespace wisplet::platform::drawn
