// The installed program's test support, and the suite's promise that no test inherits a display.
#include "install_support.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "test_process.h"

namespace wisplet::install {
namespace {

namespace fs = std::filesystem;

// Every program this suite starts gets the display its test names, or none: nothing leaks in
// from the desktop the tests happen to run on.
class NoInheritedDisplay : public ::testing::Environment {
 public:
  // Runs once, before the first test. The XDG folders are cleared as well because, left set, they
  // would be used in place of the ones under the HOME a test passes.
  void SetUp() override {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_CONFIG_HOME");
  }
};
// Initialising this registers the environment before main runs the tests. GoogleTest takes
// ownership of the object, so nothing here deletes it.
[[maybe_unused]] ::testing::Environment* const kNoInheritedDisplay =
    ::testing::AddGlobalTestEnvironment(new NoInheritedDisplay);

fs::path MakeTemp(const std::string& prefix) {
  // mkdtemp replaces the six X's in place and creates the folder, so the pattern has to be a
  // writable string and holds the final path afterwards. On failure the result is an empty path.
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

}  // namespace

fs::path PackageFile() {
  std::error_code error;
  // With the error code, a folder that cannot be opened yields no entries instead of throwing, and
  // the result is empty.
  for (const auto& entry : fs::directory_iterator(WISPLET_PACKAGE_FOLDER, error)) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("wisplet_") && name.ends_with(".deb")) return entry.path();
  }
  return {};
}

ScratchRoot::ScratchRoot() : path_(MakeTemp("wisplet-root")) {
  const fs::path package = PackageFile();
  // The checks run left to right, so dpkg-deb starts only when there is both a folder and a
  // package.
  ok_ = !path_.empty() && !package.empty() &&
        RunToEnd({"dpkg-deb", "-x", package.string(), path_.string()}).status == 0;
}

ScratchRoot::~ScratchRoot() {
  // The overload with an error code keeps a failed removal from throwing out of the destructor,
  // which would end the test program.
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

TempFolder::TempFolder() : path_(MakeTemp("wisplet-install-test")) {}

TempFolder::~TempFolder() {
  std::error_code ignored;
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

Finished RunToEnd(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  bool stdoutOnly) {
  TempFolder logs;
  const fs::path log = logs.Path() / "output";
  testsupport::SpawnOptions options;
  options.environment = environment;
  options.outputFile = log.string();
  std::vector<std::string> command = argv;
  // sh takes the first word after the script as $0 and the rest as $@, so {"wisplet", "--help"}
  // runs wisplet --help. exec keeps the process id, so the wait and the stop reach the program
  // itself.
  if (stdoutOnly) command.insert(command.begin(), {"sh", "-c", "exec \"$0\" \"$@\" 2>/dev/null"});
  const pid_t pid = testsupport::Spawn(command, options);
  Finished finished;
  const std::optional<int> status = testsupport::WaitExit(pid, std::chrono::seconds(120));
  // A command stopped after 120 seconds keeps the status -1, and so does one ended by a signal.
  if (!status) testsupport::Stop(pid);
  else if (WIFEXITED(*status)) finished.status = WEXITSTATUS(*status);
  std::ifstream in(log, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  finished.output = text.str();
  return finished;
}

std::map<std::string, std::string> FolderState(const fs::path& folder) {
  std::map<std::string, std::string> state;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    struct stat st {};
    // lstat describes a link itself, not its target. An entry that cannot be read is left out.
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    state[fs::relative(entry.path(), folder).string()] =
        std::to_string(st.st_mode) + " " + std::to_string(st.st_size) + " " +
        std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec);
  }
  return state;
}

}  // namespace wisplet::install
