// Setting and clearing a test display's X resources with xrdb.
#include "desktop_dpi.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <vector>

#include "test_process.h"

namespace wisplet::testsupport {
namespace {

// Runs xrdb to its end and tells whether it exited with 0. -nocpp spares it the C preprocessor,
// which it would otherwise run over its input.
bool RunXrdb(const std::string& display, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xrdb", "-nocpp"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  SpawnOptions options;
  options.environment = {"DISPLAY=" + display};
  const pid_t pid = Spawn(argv, options);
  // WaitExit answers 0 for a pid that is not positive, which would read as success below.
  if (pid < 0) return false;
  const std::optional<int> status = WaitExit(pid, std::chrono::seconds(10));
  if (!status) {
    Stop(pid);
    return false;
  }
  return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace

// Goes through a temporary file that is removed whether or not the merge worked. RunXrdb returns
// after xrdb has ended or been stopped, so the file is no longer needed by then.
bool SetDesktopDpi(const std::string& display, int dpi) {
  // xrdb reads its input from a file: the test's children get no standard input.
  std::string path = (std::filesystem::temp_directory_path() / "wisplet-xresources-XXXXXX").string();
  const int fd = mkstemp(path.data());
  if (fd < 0) return false;
  const std::string line = "Xft.dpi: " + std::to_string(dpi) + "\n";
  // A short write counts as a failure too, so xrdb is not given half a line.
  const bool written = write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(fd);
  const bool merged = written && RunXrdb(display, {"-merge", path});
  std::filesystem::remove(path);
  return merged;
}

// Takes away the display's whole set of resources, not the Xft.dpi line alone.
bool ClearXResources(const std::string& display) { return RunXrdb(display, {"-remove"}); }

}  // namespace wisplet::testsupport
