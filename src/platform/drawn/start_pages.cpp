// Giving back the pages that the program's start touched (see start_pages.h).
#include "platform/drawn/start_pages.h"

#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace wisplet::platform::drawn {
namespace {

bool WroteIntoCode(const dl_phdr_info& info) {
  for (int i = 0; i < info.dlpi_phnum; ++i) {
    if (info.dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    for (const auto* d = reinterpret_cast<const ElfW(Dyn)*>(info.dlpi_addr + info.dlpi_phdr[i].p_vaddr);
         d->d_tag != DT_NULL; ++d) {
      if (d->d_tag == DT_TEXTREL) return true;
      if (d->d_tag == DT_FLAGS && (d->d_un.d_val & DF_TEXTREL) != 0) return true;
    }
  }
  return false;
}

int AddSegments(dl_phdr_info* info, size_t, void* data) {
  auto& segments = *static_cast<std::vector<Mapping>*>(data);
  const unsigned long vdso = getauxval(AT_SYSINFO_EHDR);
  if (vdso != 0 && info->dlpi_addr == vdso) return 0;
  if (WroteIntoCode(*info)) return 0;
  const unsigned long page = static_cast<unsigned long>(sysconf(_SC_PAGESIZE));
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if (p.p_type != PT_LOAD || (p.p_flags & PF_W) != 0 || p.p_memsz == 0) continue;
    const unsigned long from = info->dlpi_addr + p.p_vaddr;
    // Only the part backed by the file: the pages past its end are the segment's own zeros.
    const unsigned long start = (from + page - 1) / page * page;
    const unsigned long end = (from + p.p_filesz) / page * page;
    if (start < end) segments.push_back({start, end});
  }
  return 0;
}

}  // namespace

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

bool IsReadOnlyFileMapping(std::string_view maps, unsigned long start, unsigned long end,
                           bool executable) {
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
      const std::size_t stop = count == 5 ? line.size() : std::min(line.find(' ', at), line.size());
      fields[count++] = line.substr(at, stop - at);
      at = stop;
    }
    const bool readOnly = fields[1] == "r--p" || (executable && fields[1] == "r-xp");
    if (count < 6 || !readOnly || fields[4] == "0" || fields[5].front() != '/') continue;
    const std::string range(fields[0]);
    char* rest = nullptr;
    const unsigned long from = std::strtoul(range.c_str(), &rest, 16);
    if (rest == range.c_str() || *rest != '-') continue;
    const char* second = rest + 1;
    const unsigned long to = std::strtoul(second, &rest, 16);
    if (rest == second || *rest != '\0') continue;
    if (from <= start && end <= to && start < end) return true;
  }
  return false;
}

std::string UnwrittenMappings(std::string_view smaps) {
  std::string kept;
  std::string_view header;
  while (!smaps.empty()) {
    const std::size_t eol = smaps.find('\n');
    const std::string_view line = smaps.substr(0, eol);
    smaps = eol == std::string_view::npos ? std::string_view() : smaps.substr(eol + 1);
    const std::size_t colon = line.find(':');
    const std::size_t space = line.find(' ');
    if (colon == std::string_view::npos || (space != std::string_view::npos && space < colon)) {
      header = line;  // a mapping's own line: "start-end perms offset dev inode path"
    } else if (line.substr(0, colon) == "Anonymous" && !header.empty()) {
      const std::string_view value = line.substr(colon + 1);
      if (value.find_first_not_of(" 0kB") == std::string_view::npos) {
        kept.append(header);
        kept.push_back('\n');
      }
      header = {};
    }
  }
  return kept;
}

namespace {

}  // namespace

std::vector<Mapping> NeverWritableSegments() {
  std::vector<Mapping> segments;
  dl_iterate_phdr(AddSegments, &segments);
  return segments;
}

bool GiveBackStartPages() {
  const std::string maps = UnwrittenMappings(ReadWhole("/proc/self/smaps"));
  bool gone = false;
  for (const Mapping& s : NeverWritableSegments()) {
    if (!IsReadOnlyFileMapping(maps, s.start, s.end, true)) continue;
    gone = madvise(reinterpret_cast<void*>(s.start), s.end - s.start, MADV_DONTNEED) == 0 || gone;
  }
  return gone;
}

}  // namespace wisplet::platform::drawn
