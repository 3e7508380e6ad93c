// Making, naming and removing the tests' private runtime folder.
#include "test_runtime_folder.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace wisplet::testsupport {

// A variable set to nothing counts as unset. path_ stays empty when the environment already names
// a folder or none could be made, and the other methods then do nothing.
RuntimeFolder::RuntimeFolder() {
  const char* own = std::getenv("XDG_RUNTIME_DIR");
  if (own != nullptr && *own != '\0') return;
  std::string pattern =
      (std::filesystem::temp_directory_path() / "wisplet-runtime-XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;  // mode 0700, as Qt requires
}

RuntimeFolder::~RuntimeFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string RuntimeFolder::EnvironmentEntry() const {
  return path_.empty() ? std::string() : "XDG_RUNTIME_DIR=" + path_;
}

// The 1 lets setenv replace a variable that is set but empty.
void RuntimeFolder::Export() const {
  if (!path_.empty()) setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
}

}  // namespace wisplet::testsupport
