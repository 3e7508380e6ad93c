// A headless sway of a test's own (pixman rendering, one 1280 x 800 output, XWayland), run as
// an unprivileged user when the test runs as root, since sway refuses root; the clients, the
// screenshots (grim) and the tests' pointer run in it as that user too.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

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
inline constexpr std::uint32_t kDesktopColour = 0x3A6EA5;

class SwaySession {
 public:
  // scale: the output's scale (sway's "output ... scale").
  explicit SwaySession(int scale = 1);
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // Whether sway came up; why not, when not.
  bool Ok() const { return !waylandDisplay_.empty(); }
  const std::string& Failure() const { return failure_; }
  // XWayland's display.
  const std::string& XDisplay() const { return xDisplay_; }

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
  // Ends the compositor (the clients lose their connection).
  void End();

 private:
  std::vector<std::string> AsUser(const std::vector<std::string>& environment) const;

  std::filesystem::path folder_;
  pid_t sway_ = -1;
  std::string waylandDisplay_, xDisplay_, failure_;
};

}  // namespace wisplet::waylandtest
