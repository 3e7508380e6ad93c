// The end-to-end tests' short commands (xdotool and the like), run to their end, and the
// command lines they take from the environment. Starting and ending a child process is the
// test support library's (test_process.h).
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "test_process.h"

namespace wisplet::e2e {

// Runs a command to its end and tells whether it exited with status 0.
bool Run(const std::vector<std::string>& argv, const testsupport::SpawnOptions& options = {},
         std::chrono::milliseconds limit = std::chrono::seconds(20));

// The words of a command line such as "wine64" or "env LANG=C wine" (split at spaces).
std::vector<std::string> SplitWords(const std::string& command);

}  // namespace wisplet::e2e
