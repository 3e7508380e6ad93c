// Running the tests' short commands and splitting command lines.
#include "e2e_process.h"

#include <sys/wait.h>

#include <optional>
#include <sstream>

namespace wisplet::e2e {

// Runs a child within a time limit, counting a failed start, a time-out, death by a signal and a
// non-zero status alike as failure. SplitWords breaks at runs of whitespace and gives quotes no
// meaning.
bool Run(const std::vector<std::string>& argv, const testsupport::SpawnOptions& options,
         std::chrono::milliseconds limit) {
  const pid_t pid = testsupport::Spawn(argv, options);
  if (pid < 0) return false;
  const std::optional<int> status = testsupport::WaitExit(pid, limit);
  if (!status) {
    testsupport::Stop(pid);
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
