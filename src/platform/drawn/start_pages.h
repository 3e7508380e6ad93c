// The pages of code and read-only data that the program's start touched, given back once the
// characters run, and once more as the drawing module is loaded (the libraries' symbol and
// relocation tables that the loading read): a running program reads only a part of them again.
// And what the drawing module's font pages share with it: the mappings as /proc/self/maps
// tells them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wisplet::platform::drawn {

struct Mapping {
  unsigned long start = 0, end = 0;
  bool operator<(const Mapping& o) const { return start < o.start; }
};

// The whole of a file such as /proc/self/maps, or "" where it cannot be read.
std::string ReadWhole(const char* path);

// Of the lines of /proc/self/maps, whether one maps [start, end) read-only and privately from
// a file (executable too, where asked): only such pages may go. Pages of any other mapping may
// hold what was written to them (harfbuzz mends a broken font in place, after making its
// mapping writable).
bool IsReadOnlyFileMapping(std::string_view maps, unsigned long start, unsigned long end,
                           bool executable = false);
// The same mappings, all of them, in address order; and whether [start, end) is in one of them.
std::vector<Mapping> ReadOnlyFileMappings(std::string_view maps, bool executable);
bool Within(const std::vector<Mapping>& mappings, unsigned long start, unsigned long end);

// The never-writable load segments of the objects loaded in this process (code, read-only data,
// the symbol tables), page-aligned inwards, from their program headers: neither the data that
// relocation wrote before it was made read-only, nor any segment of an object whose code the
// loader wrote into (text relocations), nor the kernel's vDSO.
std::vector<Mapping> NeverWritableSegments();

// Of a range's entries in /proc/self/pagemap: whether a page is resident, and whether one is the
// process's own rather than the file's (written since it was read: a debugger's or a probe's
// breakpoint is such a page; or swapped out).
struct PageState {
  bool resident = false;
  bool ownPage = false;
};
PageState StateOfPages(const std::uint64_t* entries, std::size_t count);

// Drops the resident pages of those segments from the process's memory, where each lies in one
// read-only private file mapping and holds no page of its own: they come back unchanged from
// the page cache when they are read again. Whether anything went.
bool GiveBackStartPages();

}  // namespace wisplet::platform::drawn
