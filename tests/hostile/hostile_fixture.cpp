// Finding the program's process, reading its peak memory, and read-only folders for the tests.
#include "hostile_fixture.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace wisplet::hostile {

namespace fs = std::filesystem;

// Scans /proc about every 5 ms for a process whose exe link equals the resolved path of the copy
// in folder. The first scan runs before the limit is looked at, so even a limit of 0 gets one try.
// Gives -1 when no scan finds it in time.
pid_t FindProgramProcess(const fs::path& folder, milliseconds limit) {
  std::error_code unresolved;
  // The kernel's exe link holds a resolved path, so a folder reached through a symbolic link would
  // not compare equal without this.
  const fs::path exe = fs::weakly_canonical(folder / "wisplet", unresolved);
  const auto end = Clock::now() + limit;
  do {
    std::error_code error;
    for (const fs::directory_entry& e : fs::directory_iterator("/proc", error)) {
      const std::string name = e.path().filename().string();
      // Process folders have all-digit names; skipping entries such as "self" also keeps std::stoi
      // below from throwing.
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::error_code ignored;
      // A process that has gone or may not be inspected gives an empty path here, which does not
      // match.
      if (fs::read_symlink(e.path() / "exe", ignored) == exe) return std::stoi(name);
    }
    std::this_thread::sleep_for(milliseconds(5));
  } while (Clock::now() < end);
  return -1;
}

void HostileTest::TearDown() {
  for (const fs::path& p : readOnly_) {
    std::error_code ignored;
    fs::permissions(p, fs::perms::owner_write, fs::perm_options::add, ignored);
  }
  e2e::DesktopTest::TearDown();
}

void HostileTest::StartProgram() {
  e2e::DesktopTest::StartProgram();
  // A fatal failure in the base start returns from that function only, so it has to be asked for
  // here.
  if (HasFatalFailure()) return;
  // The child runs the test's own image until its exec; wait for the program's.
  pid_ = FindProgramProcess(Folder().Path(), milliseconds(3000));
  ASSERT_GT(pid_, 0) << "the program's process was not found";
}

std::int64_t HostileTest::PeakMemoryKb() const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmHWM:", 0) != 0) continue;
    std::istringstream fields(line.substr(6));
    std::int64_t kb = 0;
    fields >> kb;
    return kb;
  }
  // A process that has ended but is not yet reaped has a status file without a VmHWM line, so it
  // reads as 0 too.
  return 0;
}

std::optional<Ending> HostileTest::WaitEnding(milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    int status = 0;
    rusage usage{};
    // wait4 rather than the fixture's wait: it also gives the peak memory of the whole run.
    const pid_t r = wait4(pid_, &status, WNOHANG, &usage);
    if (r == pid_) {
      ProgramRunning();  // the fixture learns that its child is gone
      pid_ = -1;
      return Ending{status, usage.ru_maxrss};
    }
    // With WNOHANG, wait4 gives 0 while the child still runs; a negative result means there is
    // nothing to wait for.
    if (r < 0 || Clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

void HostileTest::MakeReadOnly(const std::string& relative) {
  const fs::path p = Folder().Path() / relative;
  fs::permissions(p, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // Reached only when the permission change did not throw, so TearDown gives bits back just to
  // paths that lost them.
  readOnly_.push_back(p);
}

void HostileTest::PlaceProgram() {
  Launch().PlaceProgram(Folder().Path());
}

std::vector<TopWindow> HostileTest::SettledCharacters(std::size_t count, int width, int height) {
  std::vector<TopWindow> found = WaitForCharacters(count, width, height);
  // A wrong count goes back at once for the caller's size check to report; a right one is taken
  // again after the pause.
  if (found.size() != count) return found;
  std::this_thread::sleep_for(milliseconds(300));
  return Characters(width, height);
}

}  // namespace wisplet::hostile
