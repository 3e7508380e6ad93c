// A headless Wayland compositor of a test's own (sway, or KWin where it can run), with one
// 1280 x 800 output, run as an unprivileged user when the test runs as root, since sway
// refuses root and XWayland admits only its own user; the clients, the screenshots and the
// tests' pointer run in it as that user too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "x_resources.h"

namespace wisplet::waylandtest {

// A screenshot of the whole output, in its pixels.
struct Screen {
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // row-major 0xRRGGBB
  std::uint32_t At(int x, int y) const {
    return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)];
  }
};

inline constexpr int kOutputWidth = 1280, kOutputHeight = 800;

enum class CompositorKind { Sway, Kwin };

class Session {
 public:
  // scale: the output's scale (1.5: 150 %); its mode is kOutputWidth x kOutputHeight at every
  // scale.
  // xwayland: KWin starts XWayland too, as sway always does.
  // outputs: that many outputs of that mode side by side, the first at the desktop's corner.
  static std::unique_ptr<Session> Make(CompositorKind kind, double scale = 1, bool xwayland = false,
                                       int outputs = 1);
  virtual ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Whether the compositor came up; why not, when not.
  bool Ok() const { return !waylandDisplay_.empty(); }
  const std::string& Failure() const { return failure_; }
  // XWayland's display; empty where the session has none.
  const std::string& XDisplay() const { return xDisplay_; }
  // What a client needs to connect to XWayland: DISPLAY, and XAUTHORITY where it has one.
  std::vector<std::string> XEnvironment() const;
  // The test's own look at XWayland's clients, connected as the session's user (XWayland
  // admits no other).
  std::unique_ptr<e2e::XResources> XClients() const;
  const std::string& WaylandDisplay() const { return waylandDisplay_; }
  // What shows where no window is.
  virtual std::uint32_t DesktopColour() const = 0;

  // Starts a client in the session, as the session's user, with a clean environment plus the
  // entries given; its output goes to outputFile.
  pid_t Start(const std::vector<std::string>& argv, const std::string& outputFile,
              const std::vector<std::string>& environment = {}) const;
  // Runs a client to its end; whether it exited with 0.
  bool Run(const std::vector<std::string>& argv,
           std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  // The tests' pointer: the commands of wisplet-test-pointer after the layout's size.
  bool Pointer(const std::vector<std::string>& commands) const;
  std::optional<Screen> Screenshot() const;
  // Makes a file or folder tree the session user's, so that clients can write there.
  void GiveToUser(const std::filesystem::path& path) const;
  // Sets the output's scale while the session runs; whether the compositor took it.
  virtual bool SetScale(double scale) const = 0;
  // Ends the compositor (the clients lose their connection).
  void End();

 protected:
  Session();
  // Starts the compositor with argv (as the user, in a clean environment plus the entries
  // given) and waits for the file env, which the session's start writes, to learn its displays.
  void Launch(const std::vector<std::string>& argv, const std::vector<std::string>& environment);
  // Writes the screenshot as a PPM file.
  virtual bool Capture(const std::filesystem::path& file) const = 0;
  std::vector<std::string> AsUser(const std::vector<std::string>& environment) const;

  std::filesystem::path folder_;
  std::vector<std::string> sessionEnvironment_;  // what clients get beside the display
  std::string failure_;

 private:
  pid_t compositor_ = -1;
  std::string waylandDisplay_, xDisplay_, xAuthority_;
};

}  // namespace wisplet::waylandtest
