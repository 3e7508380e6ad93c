// Child processes of the tests (X servers, the window manager, the program, xdotool): each in
// a process group of its own, so that everything it starts ends with it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace wisplet::testsupport {

struct SpawnOptions {
  std::vector<std::string> environment;  // "NAME=value" entries added to the test's own
  std::string outputFile;                // stdout and stderr go here; /dev/null when empty
  int keepFd = -1;                       // a descriptor the child inherits
};

// Starts argv[0] (looked up on PATH) with the given arguments; -1 when it could not be started.
// The child gets SIGTERM when the test process dies, so that an aborted run leaves nothing
// behind.
pid_t Spawn(const std::vector<std::string>& argv, const SpawnOptions& options = {});

// The exit status (as waitpid reports it) once the child has ended, or nothing when it is
// still running after the time limit.
std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit);

// Ends the child's process group: SIGTERM, then SIGKILL if it lingers; reaps the child.
void Stop(pid_t pid);

}  // namespace wisplet::testsupport
