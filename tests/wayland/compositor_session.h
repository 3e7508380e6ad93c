// A Wayland compositor of the test's own, started headless with XWayland and run, with every
// client of it, as an unprivileged user (sway refuses root, and XWayland admits clients of its
// own user only): its X and Wayland displays, its own screenshots, pointer input given through
// the compositor, a Wayland window to click on, and everything ended and removed with the object.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e_probe.h"

namespace wisplet::wayland {

enum class Compositor { Sway, Kwin, Gnome, Weston };
const char* Name(Compositor compositor);

// The one output every session has.
inline constexpr int kScreenWidth = 1280;
inline constexpr int kScreenHeight = 800;

// The compositor's own background, where it draws one (sway, Weston).
inline constexpr std::uint32_t kBackground = 0x3A6EA5;

// Linux button codes, as the compositors take them.
inline constexpr int kLeftButton = 272;
inline constexpr int kRightButton = 273;

// Where a button went down on the session's Wayland window.
struct Press {
  int button = 0, x = 0, y = 0;
};

class Session {
 public:
  // Starts the compositor and waits for its displays; Ok() tells whether it came up, and
  // Failure() why not.
  explicit Session(Compositor compositor);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool Ok() const { return failure_.empty(); }
  const std::string& Failure() const { return failure_; }
  Compositor Which() const { return compositor_; }
  const std::string& XDisplay() const { return xDisplay_; }
  const std::string& WaylandDisplay() const { return waylandDisplay_; }
  // Whether the compositor takes pointer input from the tests (all but Weston).
  bool HasPointer() const { return pointer_ > 0; }

  // Hands a file or folder (recursively) to the session's user, so that its clients may use it.
  void GiveToUser(const std::filesystem::path& path) const;
  // Starts a client of the session as its user, with the session's environment and these extra
  // entries; its output goes to the file. -1 when it could not be started.
  pid_t StartClient(const std::vector<std::string>& argv, const std::filesystem::path& output,
                    const std::vector<std::string>& environment = {}) const;
  // Runs a client to its end; whether it exited with status 0 within the limit.
  bool RunClient(const std::vector<std::string>& argv,
                 std::chrono::milliseconds limit = std::chrono::seconds(20)) const;
  // A connection of the test's own to the session's X display, made as the session's user.
  std::unique_ptr<e2e::Probe> ConnectX() const;

  // The screen as the compositor shows it; nothing when the screenshot failed. A copy of the
  // file is left at the given path when one is given.
  std::optional<e2e::Screenshot> Capture(const std::filesystem::path& keep = {}) const;
  // Pointer input through the compositor; whether it was taken.
  bool MovePointer(int x, int y) const;
  bool Click(int x, int y, int button = kLeftButton) const;
  // A full-screen Wayland window of one colour (0xRRGGBB), under any X window, shown once this
  // returns true.
  bool StartWaylandWindow(std::uint32_t colour);
  // The presses on that window so far.
  std::vector<Press> Presses() const;

 private:
  void StartSway();
  void StartKwin();
  void StartGnome();
  void StartWeston();
  // A private bus daemon listening at the folder's file of that name; its address.
  std::string StartBus(const std::string& name);
  // The start of a command line that runs a command as the session's user, with the session's
  // environment alone.
  std::vector<std::string> UserPrefix() const;
  std::vector<std::string> Environment() const;
  pid_t Launch(const std::vector<std::string>& argv, const std::string& log,
               const std::vector<std::string>& environment);
  // Reads NAME=value lines that the compositor's start command wrote.
  bool ReadStartEnvironment(const std::filesystem::path& file);
  // Finds the XWayland child of the compositor and takes its display and authority file.
  bool FindXwayland(pid_t compositor);
  bool WaitForX();
  void StartPointer(const std::string& command);
  bool PointerCommand(const std::string& line) const;
  std::filesystem::path Tool() const { return folder_ / "wisplet_wayland_tool"; }

  Compositor compositor_;
  std::filesystem::path folder_;  // the runtime folder and the home of the session
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool dropPrivileges_ = false;
  std::vector<pid_t> processes_;  // in the order started; ended in reverse
  std::string failure_;
  std::string xDisplay_, waylandDisplay_, xAuthority_, sessionBus_, systemBus_;
  pid_t pointer_ = -1;
  pid_t window_ = -1;
};

// Runs the function with the session user's identity for the process (the X server tells
// its clients apart by the user that connected).
void AsUser(uid_t uid, gid_t gid, const std::function<void()>& what);

}  // namespace wisplet::wayland
