// Starting a headless compositor for a test, running clients in it, and its screenshots: sway
// (grim) and KWin (its ScreenShot2 interface).
#include "session.h"

#include <pwd.h>
#include <signal.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "test_process.h"

namespace wisplet::waylandtest {
namespace fs = std::filesystem;
namespace {

// Runs a headless sway or KWin in a temporary folder and lets a test start clients in it, point,
// click and read the screen. The base constructor makes the folder; the derived one writes the
// compositor's start files into it and calls Launch, which waits for the environment the session
// writes there and takes its displays, bus and socket from it. Clients started later get those
// values through AsUser. A start that fails leaves its reason in failure_. Under root the
// compositor and its clients run as nobody, so Launch hands the folder over first.
bool AsRoot() { return geteuid() == 0; }

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The name must stand at the line's start with its "=", so asking for DISPLAY passes over
// WAYLAND_DISPLAY=wayland-1. A missing variable and an empty one both give an empty string.
std::string EnvValue(const std::string& env, const std::string& name) {
  std::istringstream lines(env);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return {};
}

// The session's start writes its environment where the test finds it whole.
std::string WriteEnv(const fs::path& folder) {
  // Launch polls for the name "env" alone. The move is a rename within one folder, so the file
  // appears under that name only when it is complete.
  return "env > " + (folder / "env.part").string() + " && mv " + (folder / "env.part").string() +
         " " + (folder / "env").string();
}

class SwaySession final : public Session {
 public:
  SwaySession(double scale, int outputs) {
    {
      // The enclosing block closes the file, and so writes it out, before sway is started to read
      // it.
      std::ofstream config(folder_ / "sway.conf");
      config << "xwayland force\n"
             << "default_border none\n";
      // Names count from 1 and positions from 0: of two outputs, HEADLESS-2 starts at x =
      // kOutputWidth.
      for (int i = 0; i < outputs; ++i)
        config << "output HEADLESS-" << i + 1 << " resolution " << kOutputWidth << "x" << kOutputHeight
               << " position " << i * kOutputWidth << " 0 scale " << scale << " bg #3A6EA5 solid_color\n";
      // Run by sway itself, so the environment written is the one sway gives its clients, with its
      // sockets in it.
      config << "exec " << WriteEnv(folder_) << "\n";
    }
    // The headless backend, no input devices and the software renderer let sway run without a
    // screen, a seat or a graphics card.
    Launch({"sway", "-c", (folder_ / "sway.conf").string()},
           {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman",
            "WLR_HEADLESS_OUTPUTS=" + std::to_string(outputs)});
  }
  // The background the configuration above sets; the two must change together.
  std::uint32_t DesktopColour() const override { return 0x3A6EA5; }
  bool SetScale(double scale) const override {
    // A stream writes 1.5 as "1.5", where std::to_string would give "1.500000".
    std::ostringstream value;
    value << scale;
    return Run({"swaymsg", "output", "HEADLESS-1", "scale", value.str()});
  }

 private:
  bool Capture(const fs::path& file) const override { return Run({"grim", "-t", "ppm", file.string()}); }
};

class KwinSession final : public Session {
 public:
  KwinSession(double scale, bool xwayland, int outputs) {
    // The installed binary carries a file capability that containers may refuse to run; a
    // plain copy runs anywhere.
    const fs::path kwin = folder_ / "kwin_wayland";
    std::error_code error;
    // When the copy fails, Launch is not reached: no compositor runs, and failure_ keeps this
    // message.
    fs::copy_file("/usr/bin/kwin_wayland", kwin, error);
    if (error) {
      failure_ = "no kwin_wayland to copy: " + error.message();
      return;
    }
    {
      std::ofstream start(folder_ / "start.sh");
      // KWin ends when its start command does, and starts it apart from its own processes:
      // the command tells where it stands, so that the session's end ends it too.
      start << "#!/bin/sh\n" << WriteEnv(folder_) << "\necho $$ > " << (folder_ / "start.pid").string()
            << "\nexec sleep 100000\n";
    }
    fs::permissions(folder_ / "start.sh", fs::perms::owner_all | fs::perms::others_read |
                                              fs::perms::others_exec);
    // Set before Launch because AsUser reads it: KWin gets these variables at its start, and so do
    // the clients later.
    sessionEnvironment_ = {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1",
                           "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"};
    // The virtual output's size is its logical one: its mode is that times the scale, rounded.
    std::ostringstream scaleText;
    scaleText << scale;
    // The division is cut to a whole number: a width of 1280 at scale 1.5 would be passed as 853,
    // and 853 x 1.5 = 1279.5 rounds back to 1280. dbus-run-session gives KWin a session bus of its
    // own, whose address start.sh writes out for the screenshot client.
    std::vector<std::string> command = {
        "dbus-run-session", "--", kwin.string(), "--virtual", "--width",
        std::to_string(static_cast<int>(kOutputWidth / scale)), "--height",
        std::to_string(static_cast<int>(kOutputHeight / scale)), "--scale", scaleText.str(),
        "--output-count", std::to_string(outputs), "--socket", "wisplet-kwin", "--no-lockscreen"};
    if (xwayland) command.push_back("--xwayland");
    command.push_back((folder_ / "start.sh").string());
    Launch(command, {});
    // KWin starts XWayland at the first X client, on a socket it listens on meanwhile.
    if (xwayland && !XDisplay().empty()) {
      // The display's leading colon is dropped: ":1" gives the socket X1. The wait lasts at most
      // 500 x 20 ms, ten seconds, and running out of it is not recorded as a failure.
      const fs::path socket = "/tmp/.X11-unix/X" + XDisplay().substr(1);
      for (int i = 0; i < 500 && !fs::exists(socket); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  std::uint32_t DesktopColour() const override { return 0x000000; }
  bool SetScale(double scale) const override {
    std::ostringstream value;
    value << scale;
    return Run({WISPLET_TEST_OUTPUT, "0", "scale", value.str()});
  }

 private:
  bool Capture(const fs::path& file) const override {
    return Run({WISPLET_TEST_KWIN_SCREENSHOT, "kwin-screenshot", file.string()});
  }
};

}  // namespace

// The xwayland choice counts for KWin alone; sway's configuration forces XWayland on in any case.
std::unique_ptr<Session> Session::Make(CompositorKind kind, double scale, bool xwayland, int outputs) {
  if (kind == CompositorKind::Kwin) return std::make_unique<KwinSession>(scale, xwayland, outputs);
  return std::make_unique<SwaySession>(scale, outputs);
}

Session::Session() {
  std::string pattern = (fs::temp_directory_path() / "wisplet-compositor-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs a string it may change. On failure
  // folder_ stays empty, which Launch and the destructor check.
  if (mkdtemp(pattern.data()) == nullptr) {
    failure_ = "mkdtemp failed";
    return;
  }
  folder_ = pattern;
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(folder_ / "runtime");
  fs::create_directories(folder_ / "home");
  // The runtime folder becomes XDG_RUNTIME_DIR, which has to be open to its owner only, unlike the
  // folder around it.
  fs::permissions(folder_ / "runtime", fs::perms::owner_all);
}

// The processes are ended before their folder is removed. WISPLET_E2E_KEEP set to whatever value
// keeps the folder, logs included.
Session::~Session() {
  End();
  if (!folder_.empty() && std::getenv("WISPLET_E2E_KEEP") == nullptr) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

// Starts the compositor and looks every 20 ms, for up to 20 seconds, for the environment file.
// Running out of time, an early exit and a file without WAYLAND_DISPLAY all leave waylandDisplay_
// empty, which is the one sign of failure checked at the end.
void Session::Launch(const std::vector<std::string>& command, const std::vector<std::string>& environment) {
  if (folder_.empty()) return;
  GiveToUser(folder_);
  // waylandDisplay_ is still empty here, so AsUser gives the compositor no WAYLAND_DISPLAY.
  std::vector<std::string> argv = AsUser(environment);
  argv.insert(argv.end(), command.begin(), command.end());
  testsupport::SpawnOptions options;
  options.outputFile = (folder_ / "compositor.log").string();
  compositor_ = testsupport::Spawn(argv, options);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < end) {
    if (fs::exists(folder_ / "env")) {
      const std::string env = ReadAll(folder_ / "env");
      xDisplay_ = EnvValue(env, "DISPLAY");
      xAuthority_ = EnvValue(env, "XAUTHORITY");
      // The session bus (KWin's screenshots) and sway's IPC socket (swaymsg) for the clients.
      for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "SWAYSOCK"})
        if (const std::string value = EnvValue(env, name); !value.empty())
          sessionEnvironment_.push_back(std::string(name) + "=" + value);
      waylandDisplay_ = EnvValue(env, "WAYLAND_DISPLAY");
      break;
    }
    if (testsupport::WaitExit(compositor_, std::chrono::milliseconds(0))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (waylandDisplay_.empty()) failure_ = "the compositor did not start: " + ReadAll(folder_ / "compositor.log");
}

// May be called again, as the destructor does: the second time compositor_ is -1 and the pid file
// is gone.
void Session::End() {
  if (compositor_ > 0) testsupport::Stop(compositor_);
  compositor_ = -1;
  // What the compositor started outside its process group.
  std::ifstream pidFile(folder_ / "start.pid");
  pid_t stray = 0;
  // Only a number above 1 is signalled: kill takes 0 for the caller's own process group and -1 for
  // every process it may reach.
  if (pidFile >> stray && stray > 1) kill(stray, SIGTERM);
  std::error_code ignored;
  fs::remove(folder_ / "start.pid", ignored);
}

// Builds the front of a command line, to be followed directly by the program and its arguments.
// "env -i" drops the test's own environment, so a client sees just what is listed here. The
// caller's entries come last and win over an earlier one of the same name.
std::vector<std::string> Session::AsUser(const std::vector<std::string>& environment) const {
  std::vector<std::string> argv;
  if (AsRoot()) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  argv.insert(argv.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin",
                           "HOME=" + (folder_ / "home").string(),
                           "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string()});
  if (!waylandDisplay_.empty()) argv.push_back("WAYLAND_DISPLAY=" + waylandDisplay_);
  argv.insert(argv.end(), sessionEnvironment_.begin(), sessionEnvironment_.end());
  argv.insert(argv.end(), environment.begin(), environment.end());
  return argv;
}

pid_t Session::Start(const std::vector<std::string>& command, const std::string& outputFile,
                     const std::vector<std::string>& environment) const {
  std::vector<std::string> argv = AsUser(environment);
  argv.insert(argv.end(), command.begin(), command.end());
  testsupport::SpawnOptions options;
  options.outputFile = outputFile;
  return testsupport::Spawn(argv, options);
}

// True only for a normal exit with status 0. A client still running at the limit is stopped and
// counts as failed, as does one ended by a signal.
bool Session::Run(const std::vector<std::string>& command, std::chrono::milliseconds limit) const {
  const pid_t pid = Start(command, (folder_ / "client.log").string());
  const std::optional<int> status = testsupport::WaitExit(pid, limit);
  if (!status) testsupport::Stop(pid);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool Session::Pointer(const std::vector<std::string>& commands) const {
  std::vector<std::string> argv = {WISPLET_TEST_POINTER, std::to_string(kOutputWidth),
                                   std::to_string(kOutputHeight)};
  argv.insert(argv.end(), commands.begin(), commands.end());
  return Run(argv);
}

std::optional<Screen> Session::Screenshot() const {
  const fs::path file = folder_ / "home" / "screen.ppm";
  std::error_code ignored;
  // Without this, a capture that wrote nothing could pass off the last picture as a new one.
  fs::remove(file, ignored);
  if (!Capture(file)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // Exactly one whitespace byte parts the header from the pixels. Skipping more would eat pixel
  // bytes that happen to have the value of a space.
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return std::nullopt;
  Screen screen;
  screen.width = width;
  screen.height = height;
  screen.rgb.resize(static_cast<std::size_t>(width) * height);
  // Three bytes make one 0xRRGGBB number: 3A 6E A5 becomes 0x3A6EA5, the form DesktopColour uses.
  for (std::size_t i = 0; i < screen.rgb.size(); ++i)
    screen.rgb[i] = static_cast<std::uint32_t>(bytes[3 * i]) << 16 |
                    static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return screen;
}

std::vector<std::string> Session::XEnvironment() const {
  std::vector<std::string> entries = {"DISPLAY=" + xDisplay_};
  if (!xAuthority_.empty()) entries.push_back("XAUTHORITY=" + xAuthority_);
  return entries;
}

// Connects to the session's X display from the test's own process. XAUTHORITY is set, or cleared
// of an inherited value, before the connection that reads it. Both it and the effective user are
// process-wide, so other threads would see the change.
std::unique_ptr<e2e::XResources> Session::XClients() const {
  if (xAuthority_.empty())
    unsetenv("XAUTHORITY");
  else
    setenv("XAUTHORITY", xAuthority_.c_str(), 1);
  const passwd* user = AsRoot() ? getpwnam("nobody") : nullptr;
  // The X server tells its clients' users by the identity that connected.
  if (user != nullptr && seteuid(user->pw_uid) != 0) user = nullptr;
  auto clients = std::make_unique<e2e::XResources>(xDisplay_);
  // Only the effective user was changed; the real one is still root, which is what allows the way
  // back.
  if (user != nullptr && seteuid(0) != 0) std::abort();  // never carry on as the other user
  return clients;
}

// Does nothing unless the test runs as root, since the files then already belong to the user the
// clients run as. A folder is handed over with all it holds at that moment; files made later need
// a call of their own.
void Session::GiveToUser(const fs::path& path) const {
  if (!AsRoot()) return;
  const passwd* user = getpwnam("nobody");
  if (user == nullptr) return;
  const auto give = [&](const fs::path& p) {
    // lchown changes a symbolic link itself and not what it points to. An entry that cannot be
    // changed is passed over.
    if (lchown(p.c_str(), user->pw_uid, user->pw_gid) != 0) return;
  };
  give(path);
  std::error_code error;
  if (fs::is_directory(path, error))
    for (const auto& entry : fs::recursive_directory_iterator(path, error)) give(entry.path());
}

}  // namespace wisplet::waylandtest
