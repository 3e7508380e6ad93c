// Starting, waiting for and ending the tests' child processes.
#include "e2e_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace wisplet::e2e {

pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options) {
  if (argv.empty()) return -1;
  // Everything the child needs is prepared before fork: the child only calls async-safe
  // functions.
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const std::string output = options.outputFile.empty() ? "/dev/null" : options.outputFile;
  std::vector<std::string> names, values;
  for (const std::string& entry : options.environment) {
    const auto eq = entry.find('=');
    names.push_back(entry.substr(0, eq));
    values.push_back(eq == std::string::npos ? "" : entry.substr(eq + 1));
  }
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  const int in = open("/dev/null", O_RDONLY);
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  for (int fd = 3; fd < 1024; ++fd)
    if (fd != options.keepFd) close(fd);
  for (std::size_t i = 0; i < names.size(); ++i) setenv(names[i].c_str(), values[i].c_str(), 1);
  execvp(args[0], args.data());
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

bool Run(const std::vector<std::string>& argv, const SpawnOptions& options,
         std::chrono::milliseconds limit) {
  const pid_t pid = Spawn(argv, options);
  if (pid < 0) return false;
  const std::optional<int> status = WaitExit(pid, limit);
  if (!status) {
    Stop(pid);
    return false;
  }
  return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::vector<std::string> SplitWords(const std::string& command) {
  std::istringstream in(command);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

}  // namespace wisplet::e2e
