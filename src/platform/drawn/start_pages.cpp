// Giving back the pages that the program's start touched (see start_pages.h).
#include "platform/drawn/start_pages.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace wisplet::platform::drawn {
namespace {

// Lets the kernel drop resident pages of the loaded modules' read-only segments, which it can read
// again from their files when they are next touched. GiveBackStartPages collects the candidates
// from the program headers, checks each against /proc/self/maps, and then looks at its pages in
// /proc/self/pagemap. A segment must pass all three steps, because dropping a page that holds
// private changes would lose them. A segment that fails a step is skipped whole, and the rest go
// on.
bool WroteIntoCode(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    for (const auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr);
         d->d_tag != DT_NULL; ++d) {
      // Text relocations mean the loader patched segments that are otherwise read-only, so their
      // pages may differ from the file. Either the tag or the flag can announce them.
      if (d->d_tag == DT_TEXTREL) return true;
      if (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL) != 0) return true;
    }
  }
  return false;
}

// Called by dl_iterate_phdr once for each loaded module; returning 0 carries on with the next, so
// a skipped module doesn't end the walk.
int AddSegments(dl_phdr_info* info, size_t, void* data) {
  auto& segments = *static_cast<std::vector<Mapping>*>(data);
  const unsigned long vdso = getauxval(AT_SYSINFO_EHDR);
  // The vDSO is mapped by the kernel and has no file to be read from again.
  if (vdso != 0 && info->dlpi_addr == vdso) return 0;
  if (WroteIntoCode(*info)) return 0;
  const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD || (p.p_flags & PF_W) != 0 || p.p_memsz == 0) continue;
    const unsigned long from = info->dlpi_addr + p.p_vaddr;
    // Only the part backed by the file: the pages past its end are the segment's own zeros.
    const unsigned long start = (from + page - 1) / page * page;
    // The start is rounded up and the end down, so that pages shared with a neighbour stay out.
    // With 4096-byte pages, 0x1200 to 0x4200 becomes 0x2000 to 0x4000; a segment without one whole
    // page gives an empty range and is dropped.
    const unsigned long end = (from + p.p_filesz) / page * page;
    if (start < end) segments.push_back({start, end});
  }
  return 0;
}

}  // namespace

// Reads until the end or an error, as files under /proc come in pieces and don't tell their size
// beforehand. A file that can't be opened gives an empty string, and a failed read gives what came
// before it.
std::string ReadWhole(const char* path) {
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char chunk[16384];
  for (;;) {
    const ssize_t n = read(fd, chunk, sizeof chunk);
    if (n <= 0) break;
    text.append(chunk, static_cast<std::size_t>(n));
  }
  close(fd);
  return text;
}

std::vector<Mapping> ReadOnlyFileMappings(std::string_view maps, bool executable) {
  std::vector<Mapping> found;
  while (!maps.empty()) {
    const std::size_t eol = maps.find('\n');
    const std::string_view line = maps.substr(0, eol);
    maps = eol == std::string_view::npos ? std::string_view() : maps.substr(eol + 1);
    // start-end perms offset dev inode [path]
    std::string_view fields[6];
    std::size_t at = 0, count = 0;
    while (count < 6) {
      while (at < line.size() && line[at] == ' ') ++at;
      if (at >= line.size()) break;
      // The sixth field takes the rest of the line, so a path with spaces stays whole.
      const std::size_t stop = count == 5 ? line.size() : std::min(line.find(' ', at), line.size());
      fields[count++] = line.substr(at, stop - at);
      at = stop;
    }
    const bool readOnly = fields[1] == "r--p" || (executable && fields[1] == "r-xp");
    // The count is tested first, since front() needs a path that isn't empty. Inode 0 or a name
    // such as [heap] means there is no file behind the mapping.
    if (count < 6 || !readOnly || fields[4] == "0" || fields[5].front() != '/') continue;
    const std::string range(fields[0]);
    char* rest = nullptr;
    const unsigned long from = std::strtoul(range.c_str(), &rest, 16);
    if (rest == range.c_str() || *rest != '-') continue;
    const char* second = rest + 1;
    const unsigned long to = std::strtoul(second, &rest, 16);
    if (rest == second || *rest != '\0') continue;
    if (from < to) found.push_back({from, to});
  }
  // Within searches by halves and needs this order.
  std::sort(found.begin(), found.end());
  return found;
}

// The range must lie in a single mapping; two adjacent ones that cover it together don't count. An
// empty range is never within.
bool Within(const std::vector<Mapping>& mappings, unsigned long start, unsigned long end) {
  const auto after = std::upper_bound(mappings.begin(), mappings.end(), Mapping{start, start});
  if (after == mappings.begin() || start >= end) return false;
  const Mapping& m = *(after - 1);
  return m.start <= start && end <= m.end;
}

bool IsReadOnlyFileMapping(std::string_view maps, unsigned long start, unsigned long end,
                           bool executable) {
  return Within(ReadOnlyFileMappings(maps, executable), start, end);
}

PageState StateOfPages(const std::uint64_t* entries, std::size_t count) {
  constexpr std::uint64_t kPresent = 1ull << 63, kSwapped = 1ull << 62, kFilePage = 1ull << 61;
  PageState state;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint64_t e = entries[i];
    state.resident = state.resident || (e & kPresent) != 0;
    // A page is the process's own if it is swapped out, or present without the file bit, as after
    // a private copy was made. An entry with none of these bits changes nothing.
    state.ownPage = state.ownPage || (e & kSwapped) != 0 ||
                    ((e & kPresent) != 0 && (e & kFilePage) == 0);
  }
  return state;
}

std::vector<Mapping> NeverWritableSegments() {
  std::vector<Mapping> segments;
  dl_iterate_phdr(AddSegments, &segments);
  return segments;
}

bool GiveBackStartPages() {
  // Without the pages' states nothing can be told apart, so nothing goes.
  const int pagemap = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (pagemap < 0) return false;
  const std::vector<Mapping> readOnly = ReadOnlyFileMappings(ReadWhole("/proc/self/maps"), true);
  const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  std::vector<std::uint64_t> entries;
  bool gone = false;
  for (const Mapping& s : NeverWritableSegments()) {
    if (!Within(readOnly, s.start, s.end)) continue;
    entries.resize((s.end - s.start) / page);
    const auto bytes = static_cast<ssize_t>(entries.size() * sizeof entries[0]);
    // Pagemap holds one 8-byte entry per page, found by page number: address 0x400000 with
    // 4096-byte pages is entry 0x400, at offset 0x2000. A short read leaves some states unknown,
    // so the segment is left alone.
    if (pread(pagemap, entries.data(), static_cast<std::size_t>(bytes),
              static_cast<off_t>(s.start / page * sizeof entries[0])) != bytes)
      continue;
    const PageState state = StateOfPages(entries.data(), entries.size());
    // One own page keeps the whole segment, and one with nothing resident has nothing to give
    // back.
    if (!state.resident || state.ownPage) continue;
    // The call stands before `|| gone`; the other way round, the first success would skip madvise
    // for the later segments.
    gone = madvise(reinterpret_cast<void*>(s.start), s.end - s.start, MADV_DONTNEED) == 0 || gone;
  }
  close(pagemap);
  return gone;
}

}  // namespace wisplet::platform::drawn
