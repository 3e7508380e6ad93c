// Starting, waiting for and ending the tests' child processes with fork and exec.
#include "test_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string_view>
#include <thread>

namespace wisplet::testsupport {
namespace {

// The test's own environment with the extra entries put in, each in place of one of its name.
// A Wayland compositor the tests themselves run under is left out: the program would take it
// for its own desktop, in place of the display its test names.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> entries;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry = *e;
    if (entry.starts_with("WAYLAND_DISPLAY=") || entry.starts_with("WAYLAND_SOCKET=")) continue;
    entries.emplace_back(entry);
  }
  for (std::string entry : extra) {
    if (entry.find('=') == std::string::npos) entry += '=';
    const std::string prefix = entry.substr(0, entry.find('=') + 1);
    std::erase_if(entries, [&](const std::string& e) { return e.starts_with(prefix); });
    entries.push_back(std::move(entry));
  }
  return entries;
}

std::vector<char*> Pointers(const std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (const std::string& s : strings) pointers.push_back(const_cast<char*>(s.c_str()));
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) return -1;
  // Everything the child needs is prepared before fork: a test process may run threads (Qt's),
  // so the child only calls async-safe functions until its exec.
  const std::vector<char*> args = Pointers(argv);
  const std::vector<std::string> environment = ChildEnvironment(options.environment);
  const std::vector<char*> envp = Pointers(environment);
  const std::string output = options.outputFile.empty() ? "/dev/null" : options.outputFile;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  // A test run that aborts must not leave its X server, window manager or program behind.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != parent) _exit(127);  // the test died before the line above took hold
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != options.keepFd) close(fd);
  execvpe(args[0], args.data(), envp.data());
  _exit(127);
}

std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  if (pid <= 0) return 0;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return status;
    if (r < 0) return -1;  // not our child any more
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  if (WaitExit(pid, std::chrono::seconds(2))) {
    kill(-pid, SIGKILL);  // what the child left behind in its group
    return;
  }
  kill(-pid, SIGKILL);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace wisplet::testsupport
