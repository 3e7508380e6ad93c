// Starting the test X servers with -displayfd and reading back the display numbers they chose.
#include "test_display.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "test_process.h"

namespace wisplet::testsupport {

// Does nothing for a pid of -1, which is what the derived destructors leave once they have stopped
// the server themselves.
Display::~Display() { Stop(pid_); }

// Hands the server the write end of a pipe and reads from the other end the number it chose:
// "99\n" becomes the name ":99". Any failure leaves name_ empty, which is what Ok() reports. argv
// must hold at least the program's name, as the new options go right behind it.
void Display::Start(std::vector<std::string> argv, const std::vector<std::string>& environment) {
  int fds[2];
  if (pipe(fds) != 0) return;
  argv.insert(argv.begin() + 1, {"-displayfd", std::to_string(fds[1])});
  SpawnOptions options;
  // Spawn closes the child's other descriptors from 3 up, so the write end has to be named here.
  // It keeps its number, the one given in argv.
  options.keepFd = fds[1];
  options.environment = environment;
  pid_ = Spawn(argv, options);
  // With the parent's copy closed, the server's end is the last one, and read returns 0 as soon as
  // a server dies early instead of waiting out the 15 seconds.
  close(fds[1]);
  std::string number;
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
    pollfd p{fds[0], POLLIN, 0};
    // Waits in steps of 200 ms, so that the time limit is looked at again even when nothing
    // arrives.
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

// A size of 800 by 600 becomes the screen "800x600x24". -noreset keeps the server from resetting
// when its last client leaves, which would wipe what short-lived clients such as xrdb have set on
// it.
VirtualDisplay::VirtualDisplay(int width, int height, Root root,
                               const std::vector<std::string>& options) {
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  std::vector<std::string> argv = {"Xvfb", "-screen", "0", screen};
  if (root == Root::Black) argv.push_back("-br");
  argv.insert(argv.end(), {"-nolisten", "tcp", "-noreset"});
  argv.insert(argv.end(), options.begin(), options.end());
  Start(argv);
}

// The host is as wide as the heads together and as high as the highest: 800x600 and 640x480 need
// 1440x600. Neither side goes below 64, so an empty list still gives a valid screen. If the host
// fails, Xephyr is not started and Ok() stays false.
NestedDisplay::NestedDisplay(const std::vector<Size>& heads, bool randr) {
  int width = 0, height = 0;
  for (const Size& s : heads) {
    width += s.width;
    height = std::max(height, s.height);
  }
  host_ = std::make_unique<VirtualDisplay>(std::max(width, 64), std::max(height, 64));
  if (!host_->Ok()) return;
  std::vector<std::string> argv = {"Xephyr", "+xinerama", "-br", "-nolisten", "tcp", "-noreset"};
  if (!randr) argv.insert(argv.end(), {"-extension", "RANDR"});
  for (const Size& s : heads)
    argv.insert(argv.end(), {"-screen", std::to_string(s.width) + "x" + std::to_string(s.height)});
  Start(argv, {"DISPLAY=" + host_->Name()});
}

// The nested server goes before the one it shows its screens on.
NestedDisplay::~NestedDisplay() {
  Stop(pid_);
  pid_ = -1;
}

// Writes a configuration into a folder of its own, starts Xorg on it and then turns the output
// off. An early return leaves name_ empty, so Ok() is false.
DummyDisplay::DummyDisplay(int width, int height) {
  std::string pattern = (std::filesystem::temp_directory_path() / "wisplet-xorg-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return;
  folder_ = pattern;
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  std::ofstream config(folder_ + "/xorg.conf");
  // A mode of exactly the screen's size, at a pixel clock the dummy driver accepts; no input
  // devices, no virtual terminal.
  config << "Section \"ServerFlags\"\n"
            "  Option \"AutoAddDevices\" \"false\"\n"
            "  Option \"AutoEnableDevices\" \"false\"\n"
            "  Option \"DontVTSwitch\" \"true\"\n"
            "EndSection\n"
            "Section \"Device\"\n  Identifier \"dummy\"\n  Driver \"dummy\"\n"
            "  VideoRam 256000\nEndSection\n"
            "Section \"Monitor\"\n  Identifier \"monitor\"\n  HorizSync 5.0-1000.0\n"
            "  VertRefresh 5.0-200.0\n"
         << "  Modeline \"" << size << "\" 100.0 " << width << " " << width + 1 << " "
         << width + 2 << " " << width + 3 << " " << height << " " << height + 1 << " "
         << height + 2 << " " << height + 3 << "\n"
         << "EndSection\n"
            "Section \"Screen\"\n  Identifier \"screen\"\n  Device \"dummy\"\n"
            "  Monitor \"monitor\"\n  DefaultDepth 24\n  SubSection \"Display\"\n"
            "    Depth 24\n"
         << "    Modes \"" << size << "\"\n    Virtual " << width << " " << height << "\n"
         << "  EndSubSection\nEndSection\n";
  // Flushes the configuration to disk before Xorg, a separate process, reads it.
  config.close();
  // An absolute -config is Xorg's for root alone, as the tests and CI run.
  Start({"Xorg", "-config", folder_ + "/xorg.conf", "-logfile",
         folder_ + "/Xorg.log", "-nolisten", "tcp", "-noreset", "-novtswitch", "-sharevts"});
  if (!Ok()) return;
  // The output's own monitor would be the primary: with it off (and the screen kept at its
  // size) only the test's monitors remain.
  if (!Xrandr({"--output", "DUMMY0", "--off"}) || !Xrandr({"--fb", size})) {
    // A server that is up but not in the promised state counts as failed: clearing the name makes
    // Ok() false, and the pid of -1 keeps the destructors from stopping it again.
    Stop(pid_);
    pid_ = -1;
    name_.clear();
  }
}

// The server goes first, because its log is in the folder removed below. Setting pid_ to -1
// matters since the base destructor runs next and would signal a pid that may by then belong to
// another process.
DummyDisplay::~DummyDisplay() {
  Stop(pid_);
  pid_ = -1;
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

// Waits up to 10 seconds. An xrandr still running then is stopped and counts as failed.
bool DummyDisplay::Xrandr(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"xrandr"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  SpawnOptions options;
  options.environment = {"DISPLAY=" + name_};
  const pid_t pid = Spawn(argv, options);
  const std::optional<int> status = WaitExit(pid, std::chrono::seconds(10));
  if (!status) Stop(pid);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

}  // namespace wisplet::testsupport
