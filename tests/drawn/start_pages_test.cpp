// The start's pages given back: which ranges hold pages of their own, which segments are never
// written, that a library's pages go and that a page written into code or read-only data stays.
#include <gtest/gtest.h>

#include <cairo.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/drawn/start_pages.h"

namespace wisplet::platform::drawn::testing {
namespace {

TEST(StartPages, ARangeHoldsPagesOfItsOwnWhereOneWasWrittenOrSwappedOut) {
  constexpr std::uint64_t present = 1ull << 63, swapped = 1ull << 62, file = 1ull << 61;
  struct Case {
    std::vector<std::uint64_t> entries;
    bool resident, ownPage;
  } cases[] = {
      {{}, false, false},
      {{0, 0}, false, false},
      {{present | file | 0x1234, 0}, true, false},
      {{0, present | file, present}, true, true},  // a page written, so no longer the file's
      {{present | file, swapped}, true, true},
      {{swapped}, false, true},
  };
  for (const Case& c : cases) {
    const PageState state = StateOfPages(c.entries.data(), c.entries.size());
    EXPECT_EQ(state.resident, c.resident) << c.entries.size();
    EXPECT_EQ(state.ownPage, c.ownPage) << c.entries.size();
  }
}

struct Range {
  unsigned long start, end;
};

int AddWritable(dl_phdr_info* info, size_t, void* data) {
  auto& ranges = *static_cast<std::vector<Range>*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& p = info->dlpi_phdr[i];
    if ((p.p_type == PT_LOAD && (p.p_flags & PF_W) != 0) || p.p_type == PT_GNU_RELRO)
      ranges.push_back({info->dlpi_addr + p.p_vaddr, info->dlpi_addr + p.p_vaddr + p.p_memsz});
  }
  return 0;
}

TEST(StartPages, TheSegmentsHoldCodeAndNeverWhatWasWritable) {
  std::vector<Range> writable;
  dl_iterate_phdr(AddWritable, &writable);
  ASSERT_FALSE(writable.empty());
  const std::vector<Mapping> segments = NeverWritableSegments();
  for (const Mapping& s : segments)
    for (const Range& w : writable)
      EXPECT_TRUE(s.end <= w.start || w.end <= s.start) << std::hex << s.start << "-" << s.end;
  // This test's own code and cairo's are among them.
  const auto holds = [&segments](const void* address) {
    const auto at = reinterpret_cast<unsigned long>(address);
    for (const Mapping& s : segments)
      if (s.start <= at && at < s.end) return true;
    return false;
  };
  EXPECT_TRUE(holds(reinterpret_cast<const void*>(&AddWritable)));
  EXPECT_TRUE(holds(reinterpret_cast<const void*>(&cairo_version_string)));
}

// Kilobytes resident in this process's mapping that holds the address.
long ResidentKbAround(const void* address) {
  const auto at = reinterpret_cast<unsigned long>(address);
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool holds = false;
  while (std::getline(smaps, line)) {
    unsigned long start = 0, end = 0;
    char dash = 0;
    std::istringstream fields(line);
    if (fields >> std::hex >> start >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      holds = start <= at && at < end;
    } else if (holds && line.rfind("Rss:", 0) == 0) {
      return std::stol(line.substr(4));
    }
  }
  return -1;
}

TEST(StartPages, ALibrarysPagesGoAndComeBackWhenRead) {
  const std::string before = cairo_version_string();
  const void* code = reinterpret_cast<const void*>(&cairo_version_string);
  ASSERT_GT(ResidentKbAround(code), 0);
  EXPECT_TRUE(GiveBackStartPages());
  EXPECT_EQ(ResidentKbAround(code), 0);
  EXPECT_EQ(cairo_version_string(), before);
  EXPECT_GT(ResidentKbAround(code), 0);
}

// Read-only data of this test's own, a page of which is written below as a debugger writes a
// breakpoint into code.
alignas(4096) const unsigned char kReadOnly[3 * 4096] = {1, 2, 3};

TEST(StartPages, APageWrittenIntoReadOnlyDataStays) {
  const unsigned char* page = &kReadOnly[4096];
  const int mem = open("/proc/self/mem", O_RDWR | O_CLOEXEC);
  const unsigned char written = 0x5a;
  if (mem < 0 || pwrite(mem, &written, 1, reinterpret_cast<off_t>(page)) != 1) {
    if (mem >= 0) close(mem);
    GTEST_SKIP() << "this kernel does not let a process write its own read-only pages";
  }
  close(mem);
  GiveBackStartPages();
  EXPECT_EQ(*static_cast<const volatile unsigned char*>(page), written);
  EXPECT_EQ(*static_cast<const volatile unsigned char*>(&kReadOnly[0]), 1);
}

}  // namespace
}  // namespace wisplet::platform::drawn::testing
