// Loading libarchive at the first pack import (archive_library_posix.h).
#include "platform/host/archive_library_posix.h"

#include <dlfcn.h>

namespace wisplet::host {
namespace {

// The shared object of the libarchive whose header the program was built with: version 3 keeps
// the ABI of its soname 13.
static_assert(ARCHIVE_VERSION_NUMBER / 1000000 == 3, "libarchive 3 is libarchive.so.13");
constexpr const char* kArchiveLibrary = "libarchive.so.13";

bool Load(ArchiveLibrary& calls) {
  // Never unloaded: the import's readers may be used until the program ends.
  void* library = dlopen(kArchiveLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return false;
#define WISPLET_ARCHIVE_LOAD(name)                                                        \
  calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, "archive_" #name)); \
  if (calls.name == nullptr) return false;
  WISPLET_ARCHIVE_CALLS(WISPLET_ARCHIVE_LOAD)
#undef WISPLET_ARCHIVE_LOAD
  calls.error_number =
      reinterpret_cast<decltype(calls.error_number)>(dlsym(library, "archive_errno"));
  return calls.error_number != nullptr;
}

}  // namespace

const ArchiveLibrary* Archive() {
  static ArchiveLibrary calls{};
  static const bool loaded = Load(calls);
  return loaded ? &calls : nullptr;
}

}  // namespace wisplet::host
