// Live heap blocks and bytes of the whole process, for the soak's check that a day of use
// leaves the heap where the first hour left it.
#pragma once

#include <cstdint>
#include <string>

namespace wisplet::soak {

struct HeapCount {
  std::int64_t blocks = 0;       // live blocks
  std::int64_t bytes = 0;        // live bytes in those blocks
  std::int64_t mallocBytes = 0;  // all that malloc has handed out and not had back
};

// What the counter sees now. Without AddressSanitizer it counts the blocks and bytes of the
// global operator new and delete (replaced in this executable), and takes malloc's own figure
// of its bytes in use, which C code's blocks are in too (it also counts blocks malloc keeps
// cached for reuse unless GLIBC_TUNABLES=glibc.malloc.tcache_count=0). Under
// AddressSanitizer, whose allocator must keep new and delete, it counts every block through the
// sanitizer's allocation hooks and the bytes through its statistics.
HeapCount CurrentHeap();
// How the figures were counted, for the report.
std::string HeapCountMethod();

}  // namespace wisplet::soak
