// Starts Xvfb with -displayfd, so that parallel test runs never fight over a display number.
#include "e2e_display.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "e2e_probe.h"
#include "e2e_process.h"
#include <thread>

namespace wisplet::e2e {

VirtualDisplay::VirtualDisplay() {
  int fds[2];
  if (pipe(fds) != 0) return;
  const std::string screen =
      std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24";
  SpawnOptions options;
  options.keepFd = fds[1];
  // -br: a black root, so that a screenshot tells the program's pixels from the desktop's.
  pid_ = Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-br",
                "-nolisten", "tcp", "-noreset"},
               options);
  close(fds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0) continue;
    char buffer[32];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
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

WindowManager::WindowManager(const std::string& display) {
  SpawnOptions options;
  options.environment = {"DISPLAY=" + display};
  pid_ = Spawn({"icewm"}, options);
  if (pid_ <= 0) return;
  const Probe probe(display);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < end && !(ok_ = probe.WindowManagerRunning()))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Its taskbar and its answers to frame-extent requests come a moment after it announces
  // itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

WindowManager::~WindowManager() { Stop(pid_); }

}  // namespace wisplet::e2e
