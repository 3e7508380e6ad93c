// Fuzz target for pack imports: any bytes as a ZIP archive, imported into an empty program
// folder. Aborts when anything lands outside the program folder, when the program folder gets
// anything but plain files and folders, or when a refused import left anything behind.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host/pack_import.h"

namespace {

namespace fs = std::filesystem;

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

// One sandbox for the whole run, the archive and the program folder side by side; it goes
// when the run ends.
class SandboxFolder {
 public:
  SandboxFolder() {
    std::string pattern = (fs::temp_directory_path() / "wisplet-import-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) Fail("no sandbox");
    path_ = pattern;
  }
  ~SandboxFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

const fs::path& Sandbox() {
  static const SandboxFolder sandbox;
  return sandbox.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path archive = Sandbox() / "pack.zip";
  const fs::path programs = Sandbox() / "programs";
  std::error_code error;
  fs::remove_all(programs, error);
  fs::create_directory(programs);
  std::ofstream(archive, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  // Small limits keep a run fast; what they guard is the same at any size.
  wisplet::host::ImportLimits limits;
  limits.entries = 200;
  limits.totalBytes = 1 << 20;
  const wisplet::host::ImportResult result =
      wisplet::host::ImportPack(archive.string(), programs.string(), "*.ico;*.bmp;*.gif", limits);

  std::size_t besides = 0;
  for (const auto& entry : fs::directory_iterator(Sandbox())) {
    (void)entry;
    ++besides;
  }
  if (besides != 2) Fail("something was written beside the program folder");
  std::size_t inside = 0;
  for (const auto& entry : fs::recursive_directory_iterator(programs)) {
    ++inside;
    struct stat st {};
    if (lstat(entry.path().c_str(), &st) != 0 || !(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)))
      Fail("the program folder got something other than a file or a folder");
  }
  if (!result.ok && inside != 0) Fail("a refused import wrote into the program folder");
  if (result.ok && result.made.empty()) Fail("an import made no folder");
  for (const std::string& made : result.made)
    if (!fs::is_directory(programs / made)) Fail("a folder said to be made is missing");
  return 0;
}
