// Child processes of the end-to-end tests (the X server, the program, Wine, xdotool): started
// in a process group of their own so that everything they start ends with them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace wisplet::e2e {

struct SpawnOptions {
  std::vector<std::string> environment;  // "NAME=value" entries added to the test's own
  std::string outputFile;                // stdout and stderr go here; /dev/null when empty
  int keepFd = -1;                       // a descriptor the child inherits
};

// Starts argv[0] (looked up on PATH) with the given arguments; -1 when it could not be started.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The exit status (as waitpid reports it) once the child has ended, or nothing when it is
// still running after the time limit.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit);

// Ends the child's process group: SIGTERM, then SIGKILL if it lingers; reaps the child.
void Stop(pid_t pid);

// Runs a command to its end and tells whether it exited with status 0.
bool Run(const std::vector<std::string>& argv, const SpawnOptions& options = {},
         std::chrono::milliseconds limit = std::chrono::seconds(20));

// The words of a command line such as "wine64" or "env LANG=C wine" (split at spaces).
std::vector<std::string> SplitWords(const std::string& command);

}  // namespace wisplet::e2e
