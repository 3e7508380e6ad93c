// Starting a headless sway for a test, running clients in it, and its screenshots.
#include "sway_session.h"

#include <pwd.h>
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

// Each session lives in one temporary folder that holds sway's config, log, runtime directory and
// home. The constructor starts sway there and waits for the environment file that sway's own
// config makes it write; the display names read from it are what later clients connect with.
// Commands take one path: AsUser builds the prefix that sets user and environment, Start appends
// the command and spawns it, and Run waits for its exit. Pointer and Screenshot are built on Run.
// An empty waylandDisplay_ means that sway never came up.
bool AsRoot() { return geteuid() == 0; }

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The match is anchored at the start of a line and includes the "=", so asking for DISPLAY skips
// "WAYLAND_DISPLAY=wayland-1" and finds "DISPLAY=:0". A missing name gives an empty string.
std::string EnvValue(const std::string& env, const std::string& name) {
  std::istringstream lines(env);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind(name + "=", 0) == 0) return line.substr(name.size() + 1);
  return {};
}

}  // namespace

SwaySession::SwaySession(int scale) {
  std::string pattern = (fs::temp_directory_path() / "wisplet-sway-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    failure_ = "mkdtemp failed";
    return;
  }
  folder_ = pattern;
  // mkdtemp creates the folder for its owner alone; this lets other users list and enter it, while
  // runtime below stays private, as XDG_RUNTIME_DIR must be.
  fs::permissions(folder_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
  fs::create_directories(folder_ / "runtime");
  fs::create_directories(folder_ / "home");
  fs::permissions(folder_ / "runtime", fs::perms::owner_all);
  {
    // The inner scope closes the file, so the whole config is on disk before sway reads it.
    std::ofstream config(folder_ / "sway.conf");
    config << "xwayland force\n"
           << "default_border none\n"
           << "output HEADLESS-1 resolution " << kOutputWidth << "x" << kOutputHeight
           << " position 0 0 scale " << scale << " bg #3A6EA5 solid_color\n"
           << "exec env > " << (folder_ / "env.part").string() << " && mv "
           << (folder_ / "env.part").string() << " " << (folder_ / "env").string() << "\n";
  }
  // Must come after the folders and the config are made, as only what exists by now changes owner.
  GiveToUser(folder_);
  // waylandDisplay_ is still empty here, so AsUser passes no WAYLAND_DISPLAY to sway itself.
  std::vector<std::string> argv = AsUser({"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1",
                                          "WLR_RENDERER=pixman"});
  argv.insert(argv.end(), {"sway", "-c", (folder_ / "sway.conf").string()});
  testsupport::SpawnOptions options;
  options.outputFile = (folder_ / "sway.log").string();
  sway_ = testsupport::Spawn(argv, options);
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end) {
    // The config writes env.part and then renames it, so once env exists it is complete.
    if (fs::exists(folder_ / "env")) {
      const std::string env = ReadAll(folder_ / "env");
      waylandDisplay_ = EnvValue(env, "WAYLAND_DISPLAY");
      xDisplay_ = EnvValue(env, "DISPLAY");
      break;
    }
    // A zero wait only polls: if sway has already exited, the loop ends early instead of using up
    // the 15 seconds.
    if (testsupport::WaitExit(sway_, std::chrono::milliseconds(0))) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (waylandDisplay_.empty()) failure_ = "sway did not start: " + ReadAll(folder_ / "sway.log");
}

SwaySession::~SwaySession() {
  // Sway has to be stopped before its folder is removed. After an earlier End this does nothing,
  // since sway_ is then -1.
  End();
  if (!folder_.empty() && std::getenv("WISPLET_E2E_KEEP") == nullptr) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

void SwaySession::End() {
  if (sway_ > 0) testsupport::Stop(sway_);
  sway_ = -1;
}

std::vector<std::string> SwaySession::AsUser(const std::vector<std::string>& environment) const {
  std::vector<std::string> argv;
  if (AsRoot()) argv = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  // env applies its assignments in order, so an entry from the caller can override HOME or PATH
  // set here. The command must follow all of them.
  argv.insert(argv.end(), {"env", "-i", "PATH=/usr/local/bin:/usr/bin:/bin",
                           "HOME=" + (folder_ / "home").string(),
                           "XDG_RUNTIME_DIR=" + (folder_ / "runtime").string()});
  if (!waylandDisplay_.empty()) argv.push_back("WAYLAND_DISPLAY=" + waylandDisplay_);
  argv.insert(argv.end(), environment.begin(), environment.end());
  return argv;
}

pid_t SwaySession::Start(const std::vector<std::string>& command, const std::string& outputFile,
                         const std::vector<std::string>& environment) const {
  std::vector<std::string> argv = AsUser(environment);
  argv.insert(argv.end(), command.begin(), command.end());
  testsupport::SpawnOptions options;
  options.outputFile = outputFile;
  return testsupport::Spawn(argv, options);
}

bool SwaySession::Run(const std::vector<std::string>& command, std::chrono::milliseconds limit) const {
  const pid_t pid = Start(command, (folder_ / "client.log").string());
  const std::optional<int> status = testsupport::WaitExit(pid, limit);
  // No status means the limit passed, so the client is stopped rather than left running in the
  // session.
  if (!status) testsupport::Stop(pid);
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

bool SwaySession::Pointer(const std::vector<std::string>& commands) const {
  std::vector<std::string> argv = {WISPLET_TEST_POINTER, std::to_string(kOutputWidth),
                                   std::to_string(kOutputHeight)};
  argv.insert(argv.end(), commands.begin(), commands.end());
  return Run(argv);
}

std::optional<Screen> SwaySession::Screenshot() const {
  const fs::path file = folder_ / "home" / "screen.ppm";
  std::error_code ignored;
  // Without this, a picture from an earlier call could be taken for the new one.
  fs::remove(file, ignored);
  if (!Run({"grim", "-t", "ppm", file.string()})) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // Exactly one whitespace byte separates the PPM header from the pixels, and >> leaves it unread;
  // keeping it would shift every colour by a byte.
  in.get();
  if (magic != "P6" || width <= 0 || height <= 0 || maxValue != 255) return std::nullopt;
  std::vector<unsigned char> bytes(static_cast<std::size_t>(width) * height * 3);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size())))
    return std::nullopt;
  Screen screen;
  screen.width = width;
  screen.height = height;
  screen.rgb.resize(static_cast<std::size_t>(width) * height);
  // Packs three bytes into one value: 3A, 6E, A5 become 0x3A6EA5, which is kDesktopColour.
  for (std::size_t i = 0; i < screen.rgb.size(); ++i)
    screen.rgb[i] = static_cast<std::uint32_t>(bytes[3 * i]) << 16 |
                    static_cast<std::uint32_t>(bytes[3 * i + 1]) << 8 | bytes[3 * i + 2];
  return screen;
}

void SwaySession::GiveToUser(const fs::path& path) const {
  if (!AsRoot()) return;
  const passwd* user = getpwnam("nobody");
  if (user == nullptr) return;
  const auto give = [&](const fs::path& p) {
    // lchown changes a symbolic link itself, not its target, so nothing outside the tree changes
    // owner through a link.
    if (lchown(p.c_str(), user->pw_uid, user->pw_gid) != 0) return;
  };
  give(path);
  std::error_code error;
  if (fs::is_directory(path, error))
    for (const auto& entry : fs::recursive_directory_iterator(path, error)) give(entry.path());
}

}  // namespace wisplet::waylandtest
