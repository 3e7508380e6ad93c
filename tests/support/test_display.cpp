// Starts Xvfb with -displayfd and reads back the display number it chose.
#include "test_display.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <vector>

#include "test_process.h"

namespace wisplet::testsupport {

VirtualDisplay::VirtualDisplay(int width, int height, Root root) {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                   screen};
  if (root == Root::Black) argv.push_back("-br");
  argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset"});
  SpawnOptions options;
  options.keepFd = fds[1];
  pid_ = Spawn(argv, options);
  close(fds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;  // the server ended without naming its display
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  while (!number.empty() && (number.back() == '\n' || number.back() == ' ')) number.pop_back();
  if (number.empty()) {
    Stop(pid_);
    pid_ = -1;
    return;
  }
  name_ = ":" + number;
}

VirtualDisplay::~VirtualDisplay() { Stop(pid_); }

}  // namespace wisplet::testsupport
