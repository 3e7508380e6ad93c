// Starting each compositor headless as the session's user, learning its displays, its
// screenshots and pointer, and ending it all.
#include "compositor_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_desk.h"
#include "test_process.h"

namespace wisplet::wayland {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

namespace {

// A file that cannot be opened reads as empty text. The polling loops count on that while a log
// does not exist yet, and the /proc readers when a process ends between listing and reading. It
// reads up to the end of the stream instead of asking for the size, since /proc files report a
// size of 0.
std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A missing or empty file gives no lines. A last line still without its newline counts as a line.
std::vector<std::string> Lines(const fs::path& file) {
  std::istringstream in(ReadText(file));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Six upper-case digits without a prefix, so each caller puts its own ("#" for sway, "0xff" for
// Weston). The mask keeps the number to six digits, which with the terminator take 7 of the 8
// bytes.
std::string Hex(std::uint32_t colour) {
  char text[8];
  std::snprintf(text, sizeof text, "%06X", colour & 0xFFFFFFu);
  return text;
}

// The arguments of a running process, or nothing once it is gone.
std::vector<std::string> CommandLine(pid_t pid) {
  const std::string raw = ReadText("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> words;
  std::string word;
  for (char ch : raw) {
    // The kernel ends each argument with a NUL, so a word is complete at its NUL: "Xwayland\0:1\0"
    // gives {"Xwayland", ":1"}.
    if (ch == '\0') {
      words.push_back(word);
      word.clear();
    } else {
      word += ch;
    }
  }
  return words;
}

// The children of a process that run the named program.
std::vector<pid_t> ChildrenNamed(pid_t parent, const std::string& name) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    // Names that are no number, such as "self", turn into 0 and are skipped.
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    // "PID (COMM) STATE PPID ...": the name may hold spaces, the last ')' ends it.
    const std::string stat = ReadText("/proc/" + std::to_string(pid) + "/stat");
    const auto open = stat.find('('), close = stat.rfind(')');
    // A process that ended since the folder was listed has an empty stat text and drops out here.
    if (open == std::string::npos || close == std::string::npos) continue;
    // Skips the ')' and the space after it: from "812 (Xwayland) S 640 ..." this reads "S 640
    // ...", so state is S and ppid is 640.
    std::istringstream rest(stat.substr(close + 2));
    char state = 0;
    pid_t ppid = 0;
    rest >> state >> ppid;
    // The kernel cuts the name in stat to 15 characters, so a longer name passed to this function
    // would match nothing.
    if (ppid == parent && stat.substr(open + 1, close - open - 1) == name) found.push_back(pid);
  }
  closedir(proc);
  return found;
}

// An X server's socket and lock file that outlived it (ended by SIGKILL), removed; those of a
// live server are left alone.
void RemoveStaleDisplay(const std::string& display) {
  // A session that failed before it learned its display passes an empty string, and nothing is
  // removed then. For ":1" the files are /tmp/.X1-lock and /tmp/.X11-unix/X1.
  if (display.size() < 2 || display[0] != ':') return;
  const std::string number = display.substr(1);
  const fs::path lock = "/tmp/.X" + number + "-lock";
  // The lock file holds the server's pid padded with spaces, which atoi skips. Without a lock file
  // the pid is 0 and the socket is removed all the same. Signal 0 delivers nothing; it just asks
  // about the process.
  const int pid = std::atoi(ReadText(lock).c_str());
  if (pid > 0 && kill(pid, 0) == 0) return;
  std::error_code ignored;
  fs::remove(lock, ignored);
  fs::remove("/tmp/.X11-unix/X" + number, ignored);
}

// The processes of the user that run in the session (their runtime folder is its folder):
// those the compositor started apart from its own process group, such as KWin's start command.
std::vector<pid_t> SessionProcesses(uid_t uid, const fs::path& folder) {
  std::vector<pid_t> found;
  const std::string marker = "XDG_RUNTIME_DIR=" + folder.string();
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (const dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    struct stat st {};
    const std::string dir = "/proc/" + std::to_string(pid);
    // The owner of /proc/PID is the process's user, so other users' processes are dropped before
    // their environment is read.
    if (pid <= 0 || stat(dir.c_str(), &st) != 0 || st.st_uid != uid) continue;
    const std::string environment = ReadText(dir + "/environ");
    for (std::size_t at = 0; at < environment.size();) {
      const std::size_t end = environment.find('\0', at);
      // The whole entry must equal the marker, so a folder whose path merely begins with this one
      // does not match. For a last entry without a NUL, end is npos and the length is clamped to
      // the end of the text.
      if (environment.compare(at, end - at, marker) == 0) found.push_back(pid);
      if (end == std::string::npos) break;
      at = end + 1;
    }
  }
  closedir(proc);
  return found;
}

}  // namespace

// There is no default case, so a compiler that warns about unhandled enumerators points here when
// a compositor is added.
const char* Name(Compositor compositor) {
  switch (compositor) {
    case Compositor::Sway:
      return "sway";
    case Compositor::Kwin:
      return "KWin";
    case Compositor::Gnome:
      return "GNOME Shell";
    case Compositor::Weston:
      return "Weston";
  }
  return "?";
}

void AsUser(uid_t uid, gid_t gid, const std::function<void()>& what) {
  // Without root there is no identity to change to, and a root session user needs no change: the
  // function runs as it is.
  if (geteuid() != 0 || uid == 0) {
    what();
    return;
  }
  // The group goes first, because once the user is changed the process may no longer set its
  // group. Just the effective ids change; the saved ones stay root, which is what lets the process
  // come back below. The function passed in must return and not throw, since the way back is the
  // code after it.
  if (setegid(gid) != 0 || seteuid(uid) != 0) {
    setegid(0);
    what();  // as root: the server will refuse it, and the caller sees that
    return;
  }
  what();
  if (seteuid(0) != 0 || setegid(0) != 0) std::abort();  // never carry on as the other user
}

// Each step that fails sets failure_ and returns, and nothing later is tried. The constructor
// still completes, so the destructor runs and clears up whatever had been started by then.
Session::Session(Compositor compositor) : compositor_(compositor) {
  uid_ = getuid();
  gid_ = getgid();
  if (geteuid() == 0) {
    // Root runs the session as nobody.
    const passwd* user = getpwnam("nobody");
    if (user == nullptr) {
      failure_ = "there is no user nobody to run the session as";
      return;
    }
    uid_ = user->pw_uid;
    gid_ = user->pw_gid;
    if (const group* nogroup = getgrnam("nogroup")) gid_ = nogroup->gr_gid;
    dropPrivileges_ = true;
  }
  std::string pattern = (fs::temp_directory_path() / "wisplet-wayland-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    failure_ = "mkdtemp failed";
    return;
  }
  // mkdtemp has replaced the X's in pattern with the real name. folder_ is set after that
  // succeeded, so an empty folder_ tells the destructor that there is nothing to sweep or delete.
  folder_ = pattern;
  std::error_code error;
  fs::copy_file(WISPLET_WAYLAND_TOOL, Tool(), error);
  if (error) {
    failure_ = "cannot copy the helper program: " + error.message();
    return;
  }
  // The execute right is the owner's alone, so the copy can be run by the session's user once the
  // next step has made that user its owner.
  fs::permissions(Tool(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read,
                  error);
  // mkdtemp made the folder for its creator alone. The handover comes after the copy so that it
  // takes in the helper as well; files written later have to be handed over on their own.
  GiveToUser(folder_);
  switch (compositor_) {
    case Compositor::Sway:
      StartSway();
      break;
    case Compositor::Kwin:
      StartKwin();
      break;
    case Compositor::Gnome:
      StartGnome();
      break;
    case Compositor::Weston:
      StartWeston();
      break;
  }
  // The start functions return nothing and report through failure_, hence the check first. On
  // Weston this first connection is also what makes XWayland start.
  if (Ok() && !WaitForX()) failure_ = "XWayland on " + xDisplay_ + " took no connection";
}

Session::~Session() {
  // Reverse order ends the pointer helper and the window before their compositor, and the
  // compositor before the buses it uses.
  for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) testsupport::Stop(*it);
  if (!folder_.empty()) {
    // Catches what is not in processes_: clients from StartClient that still run and processes the
    // compositor detached. All of them got this folder as XDG_RUNTIME_DIR, a name mkdtemp made
    // unique, so no other session is hit.
    for (pid_t pid : SessionProcesses(uid_, folder_)) kill(pid, SIGKILL);
  }
  // Comes after the kills, because a display whose lock names a living process is left as it is.
  RemoveStaleDisplay(xDisplay_);
  // Setting the variable to any value, even an empty one, keeps the folder with its logs.
  if (!folder_.empty() && std::getenv("WISPLET_E2E_KEEP") == nullptr) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

// Does nothing when the session runs as the test's own user. lchown changes a symbolic link itself
// and not the file it points to.
void Session::GiveToUser(const fs::path& path) const {
  if (!dropPrivileges_) return;
  // A file that cannot be handed over shows itself when the session's user cannot use it.
  const auto give = [&](const fs::path& p) { static_cast<void>(lchown(p.c_str(), uid_, gid_)); };
  give(path);
  std::error_code error;
  if (!fs::is_directory(path, error)) return;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(path, error)) give(e.path());
}

// Built anew from the fields at each call, so a client sees the displays and buses known when it
// starts. A value not learned yet is left out instead of being passed empty.
std::vector<std::string> Session::Environment() const {
  const char* path = std::getenv("PATH");
  std::vector<std::string> entries = {
      "PATH=" + std::string(path != nullptr ? path : "/usr/bin:/bin"), "HOME=" + folder_.string(),
      "XDG_RUNTIME_DIR=" + folder_.string(), "LANG=C.UTF-8"};
  if (const passwd* user = getpwuid(uid_)) {
    entries.push_back(std::string("USER=") + user->pw_name);
    entries.push_back(std::string("LOGNAME=") + user->pw_name);
  }
  if (!waylandDisplay_.empty()) entries.push_back("WAYLAND_DISPLAY=" + waylandDisplay_);
  if (!xDisplay_.empty()) entries.push_back("DISPLAY=" + xDisplay_);
  if (!xAuthority_.empty()) entries.push_back("XAUTHORITY=" + xAuthority_);
  if (!sessionBus_.empty()) entries.push_back("DBUS_SESSION_BUS_ADDRESS=" + sessionBus_);
  if (!systemBus_.empty()) entries.push_back("DBUS_SYSTEM_BUS_ADDRESS=" + systemBus_);
  return entries;
}

std::vector<std::string> Session::UserPrefix() const {
  std::vector<std::string> command;
  if (dropPrivileges_) {
    // The parent's death still ends the child: a change of user clears that signal, so
    // setpriv sets it again.
    command = {"setpriv",
               "--reuid=" + std::to_string(uid_),
               "--regid=" + std::to_string(gid_),
               "--clear-groups",
               "--pdeathsig",
               "TERM"};
  }
  // The test's own displays and buses never leak into the session.
  command.push_back("env");
  // Must stay last in the prefix: env takes the NAME=value words that StartClient appends, and the
  // first word without "=" is the command to run.
  command.push_back("-i");
  return command;
}

// Differs from StartClient in recording the process, so that the destructor stops it in its turn.
// Processes started through StartClient directly are their caller's to stop.
pid_t Session::Launch(const std::vector<std::string>& argv, const std::string& log,
                      const std::vector<std::string>& environment) {
  const pid_t pid = StartClient(argv, folder_ / log, environment);
  if (pid > 0) processes_.push_back(pid);
  return pid;
}

pid_t Session::StartClient(const std::vector<std::string>& argv, const fs::path& output,
                           const std::vector<std::string>& environment) const {
  std::vector<std::string> command = UserPrefix();
  for (const std::string& entry : Environment()) command.push_back(entry);
  // These follow the session's own entries, and env lets the later of two equal names win, so a
  // caller can override a value such as HOME.
  for (const std::string& entry : environment) command.push_back(entry);
  command.insert(command.end(), argv.begin(), argv.end());
  testsupport::SpawnOptions options;
  options.outputFile = output.string();
  // setpriv and env each replace themselves with the next command, so this pid becomes the
  // client's own. FindXwayland depends on that when it looks for children of the compositor's pid.
  const pid_t pid = testsupport::Spawn(command, options);
  GiveToUser(output);
  return pid;
}

// Blocks until the client ends. One that outlasts the limit is stopped and counts as failed, as
// does one ended by a signal.
bool Session::RunClient(const std::vector<std::string>& argv, milliseconds limit) const {
  const pid_t pid = StartClient(argv, folder_ / "clients.log");
  const std::optional<int> status = testsupport::WaitExit(pid, limit);
  if (!status) {
    testsupport::Stop(pid);
    return false;
  }
  return WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

std::unique_ptr<e2e::Probe> Session::ConnectX() const {
  // Xlib finds the authority file through the test process's own environment. It is unset when
  // this session has none, so that the file of an earlier session in the same process is not used.
  if (xAuthority_.empty())
    unsetenv("XAUTHORITY");
  else
    setenv("XAUTHORITY", xAuthority_.c_str(), 1);
  std::unique_ptr<e2e::Probe> probe;
  // The identity matters while connecting, when the server looks at the user; the probe is used
  // later under the test's own identity. The pointer is set even when the connection failed, so
  // callers ask its Ok().
  wayland::AsUser(uid_, gid_, [&] { probe = std::make_unique<e2e::Probe>(xDisplay_); });
  return probe;
}

std::string Session::StartBus(const std::string& name) {
  const fs::path socket = folder_ / name;
  const std::string address = "unix:path=" + socket.string();
  // With --nofork the daemon stays the process that Launch recorded, so the destructor can stop
  // it. The address is returned even when the socket never appears; callers check Ok() before
  // going on.
  Launch({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + address},
         name + ".log", {});
  if (!e2e::WaitUntil([&] { return fs::exists(socket); }, seconds(10)))
    failure_ = "the bus daemon " + name + " did not start";
  return address;
}

bool Session::ReadStartEnvironment(const fs::path& file) {
  const bool found = e2e::WaitUntil(
      [&] {
        for (const std::string& line : Lines(file)) {
          // The match is at the start of the line, so "WAYLAND_DISPLAY=" is not taken for
          // "DISPLAY=". "DISPLAY=:1" gives ":1", the text after its 8 characters.
          if (line.starts_with("DISPLAY=")) xDisplay_ = line.substr(8);
          if (line.starts_with("WAYLAND_DISPLAY=")) waylandDisplay_ = line.substr(16);
          if (line.starts_with("XAUTHORITY=")) xAuthority_ = line.substr(11);
        }
        // The file is read again at each try until both displays are there. XAUTHORITY is not
        // waited for, as a compositor may set none.
        return !xDisplay_.empty() && !waylandDisplay_.empty();
      },
      seconds(30));
  if (!found) failure_ = std::string(Name(compositor_)) + " did not start its session";
  return found;
}

bool Session::FindXwayland(pid_t compositor) {
  const bool found = e2e::WaitUntil(
      [&] {
        for (pid_t child : ChildrenNamed(compositor, "Xwayland")) {
          const std::vector<std::string> words = CommandLine(child);
          // Starts at 1 to pass over the program's name. From {"Xwayland", ":1", "-auth",
          // "/run/a"} it takes display ":1" and authority "/run/a"; the bound on i + 1 covers
          // "-auth" as the last word.
          for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i].starts_with(":")) xDisplay_ = words[i];
            if (words[i] == "-auth" && i + 1 < words.size()) xAuthority_ = words[i + 1];
          }
        }
        return !xDisplay_.empty();
      },
      seconds(30));
  if (!found) failure_ = std::string(Name(compositor_)) + " started no XWayland";
  return found;
}

// Each try makes a connection of its own and drops it again. xDisplay_ must be known by now.
bool Session::WaitForX() {
  return e2e::WaitUntil([&] { return ConnectX()->Ok(); }, seconds(20));
}

void Session::StartSway() {
  const fs::path config = folder_ / "sway.conf";
  // The unnamed stream closes at the end of the statement, so the file is complete before sway
  // reads it. "xwayland force" starts XWayland at once instead of at the first X client, and the
  // exec line writes the environment that ReadStartEnvironment waits for.
  std::ofstream(config) << "xwayland force\n"
                        << "output HEADLESS-1 resolution " << kScreenWidth << "x" << kScreenHeight
                        << " position 0 0 bg #" << Hex(kBackground) << " solid_color\n"
                        << "exec env > " << (folder_ / "start.env").string() << "\n";
  GiveToUser(config);
  // The headless backend needs no screen, the second variable lets sway start without input
  // devices, and pixman draws in software without a graphics card.
  Launch({"sway", "-c", config.string()}, "sway.log",
         {"WLR_BACKENDS=headless", "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"});
  if (!ReadStartEnvironment(folder_ / "start.env")) return;
  // Comes after the start environment is read, because the helper needs WAYLAND_DISPLAY, and
  // Environment has it from then on.
  StartPointer("pointer");
}

void Session::StartKwin() {
  // The installed binary carries a file capability that a container may refuse to execute;
  // a plain copy runs.
  const fs::path kwin = folder_ / "kwin_wayland";
  std::error_code error;
  fs::copy_file("/usr/bin/kwin_wayland", kwin, error);
  if (error) {
    failure_ = "cannot copy kwin_wayland: " + error.message();
    return;
  }
  const fs::path start = folder_ / "start.sh";
  // It ends once it has written them: KWin runs on without it (it is started apart from KWin's
  // process group, so nothing of KWin's could tell it when to end).
  std::ofstream(start) << "#!/bin/sh\nenv > " << (folder_ / "start.env").string() << "\n";
  fs::permissions(start, fs::perms::owner_all);
  // Hands over the copy of KWin and the start script together, both made after the constructor's
  // handover.
  GiveToUser(folder_);
  sessionBus_ = StartBus("session_bus");
  if (!Ok()) return;
  // Chosen here and passed with --socket. Being set already, it leaves DISPLAY as the one thing
  // ReadStartEnvironment still has to wait for.
  waylandDisplay_ = "wayland-wisplet";
  Launch({kwin.string(), "--virtual", "--xwayland", "--width", std::to_string(kScreenWidth),
          "--height", std::to_string(kScreenHeight), "--socket", waylandDisplay_, "--no-lockscreen",
          start.string()},
         "kwin.log",
         {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1", "KWIN_WAYLAND_NO_PERMISSION_CHECKS=1"});
  if (!ReadStartEnvironment(folder_ / "start.env")) return;
  StartPointer("pointer");
}

void Session::StartGnome() {
  // GNOME Shell wants a system bus as well as the session's.
  systemBus_ = StartBus("system_bus");
  sessionBus_ = StartBus("session_bus");
  // One check serves both buses, since either failure sets failure_.
  if (!Ok()) return;
  waylandDisplay_ = "wayland-wisplet";
  const pid_t shell = Launch({"gnome-shell", "--headless", "--wayland", "--virtual-monitor",
                              std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight),
                              "--wayland-display=" + waylandDisplay_},
                             "gnome-shell.log", {"GSETTINGS_BACKEND=memory"});
  // No start command writes the environment here, so the X display and the authority file come
  // from the command line of the shell's XWayland child.
  if (!FindXwayland(shell)) return;
  StartPointer("gnome-pointer");
}

// Starts no pointer helper, so pointer_ stays -1, HasPointer() is false and every pointer command
// returns false.
void Session::StartWeston() {
  waylandDisplay_ = "wayland-wisplet";
  const fs::path log = folder_ / "weston.log";
  // A plain background and no panel: the whole screen is the desktop.
  const fs::path config = folder_ / "weston.ini";
  // Weston reads the colour as alpha, red, green, blue: 0xff3A6EA5 is the background, fully
  // opaque.
  std::ofstream(config) << "[shell]\nbackground-color=0xff" << Hex(kBackground)
                        << "\npanel-position=none\n";
  GiveToUser(config);
  Launch({"weston", "--backend=headless-backend.so", "--use-pixman",
          "--width=" + std::to_string(kScreenWidth), "--height=" + std::to_string(kScreenHeight),
          "--socket=" + waylandDisplay_, "--xwayland", "--debug", "--config=" + config.string(),
          "--log=" + log.string()},
         "weston.out", {});
  // Weston starts XWayland when the first X client comes, on the display it names in its log.
  const std::string marker = "xserver listening on display ";
  const bool found = e2e::WaitUntil(
      [&] {
        const std::string text = ReadText(log);
        const auto at = text.find(marker);
        if (at == std::string::npos) return false;
        // Reading a word stops at white space, so just the display, such as ":1", is taken from
        // the rest of the log.
        std::istringstream(text.substr(at + marker.size())) >> xDisplay_;
        return !xDisplay_.empty();
      },
      seconds(30));
  if (!found) failure_ = "Weston started no XWayland";
}

void Session::StartPointer(const std::string& command) {
  const fs::path fifo = folder_ / "pointer.fifo";
  // The pipe must exist before the helper starts, as the helper is given its path.
  if (mkfifo(fifo.c_str(), 0600) != 0) {
    failure_ = "mkfifo failed";
    return;
  }
  GiveToUser(fifo);
  pointer_ = Launch({Tool().string(), command, std::to_string(kScreenWidth),
                     std::to_string(kScreenHeight), fifo.string()},
                    "pointer.log", {});
  // The helper's first line decides: "ready" means it works, and anything else goes into the
  // failure text. That line stays in the log, which is why PointerCommand compares line counts.
  if (!e2e::WaitUntil([&] { return !Lines(folder_ / "pointer.log").empty(); }, seconds(20)) ||
      Lines(folder_ / "pointer.log").front() != "ready")
    failure_ = "the pointer did not start: " + ReadText(folder_ / "pointer.log");
}

bool Session::PointerCommand(const std::string& line) const {
  if (pointer_ <= 0) return false;
  const fs::path log = folder_ / "pointer.log";
  const auto answered = [&] { return Lines(log).size(); };
  // Counted before the command is written, or a quick answer would be counted as an old one. With
  // "ready" and one "done" in the log, before is 2 and the third line is the answer. Commands must
  // therefore not overlap.
  const std::size_t before = answered();
  // The helper reads the pipe; an open for writing waits for it.
  const int fd = open((folder_ / "pointer.fifo").c_str(), O_WRONLY);
  if (fd < 0) return false;
  const std::string text = line + "\n";
  const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  close(fd);
  if (!written || !e2e::WaitUntil([&] { return answered() > before; }, seconds(10))) return false;
  return Lines(log).back() == "done";
}

bool Session::MovePointer(int x, int y) const {
  return PointerCommand("move " + std::to_string(x) + " " + std::to_string(y));
}

bool Session::Click(int x, int y, int button) const {
  return PointerCommand("click " + std::to_string(x) + " " + std::to_string(y) + " " +
                        std::to_string(button));
}

// Works in two stages: the helper's first line shows that it runs, and then screenshots show that
// the compositor has painted the window. False means that either took too long.
bool Session::StartWaylandWindow(std::uint32_t colour) {
  const fs::path log = folder_ / "window.log";
  window_ = Launch({Tool().string(), "window", Hex(colour)}, "window.log", {});
  if (!e2e::WaitUntil([&] { return !Lines(log).empty(); }, seconds(10))) return false;
  // Shown once the compositor paints it over the whole screen. GNOME Shell opens in its
  // overview, which shows the window small in the middle; Escape (key code 1) leaves it, once
  // the overview has come up fully.
  const auto covered = [&](const e2e::Screenshot& shot) {
    // The centre and four points near the edges: (640, 400), (4, 400), (1276, 4), (1276, 796) and
    // (640, 796). A window shown small in the middle passes the first and fails at the edges.
    for (const auto& [x, y] : {std::pair{kScreenWidth / 2, kScreenHeight / 2},
                               {4, kScreenHeight / 2},
                               {kScreenWidth - 4, 4},
                               {kScreenWidth - 4, kScreenHeight - 4},
                               {kScreenWidth / 2, kScreenHeight - 4}})
      if (shot.At(x, y) != (colour & 0xFFFFFFu)) return false;
    return true;
  };
  return e2e::WaitUntil(
      [&] {
        // A failed screenshot counts as not shown yet, and the loop tries again.
        const std::optional<e2e::Screenshot> shot = Capture();
        if (shot && covered(*shot)) return true;
        // Sent after each try that fails, since an Escape that comes too early has no effect. Its
        // result is ignored; the next screenshot decides.
        if (compositor_ == Compositor::Gnome) PointerCommand("key 1");
        return false;
      },
      seconds(20));
}

// Reads the whole log each time, so the list grows and callers compare its size before and after a
// click.
std::vector<Press> Session::Presses() const {
  std::vector<Press> presses;
  for (const std::string& line : Lines(folder_ / "window.log")) {
    std::istringstream words(line);
    std::string verb;
    Press p;
    // "press 272 640 400" becomes button 272 at (640, 400). Lines with another verb or without
    // three numbers, such as the helper's first one, are passed over.
    if (words >> verb >> p.button >> p.x >> p.y && verb == "press") presses.push_back(p);
  }
  return presses;
}

std::optional<e2e::Screenshot> Session::Capture(const fs::path& keep) const {
  const fs::path png = folder_ / "screenshot.png";
  std::error_code ignored;
  // Without this, a client that wrote nothing could leave the previous picture to be taken for the
  // new one.
  fs::remove(png, ignored);
  bool taken = false;
  switch (compositor_) {
    case Compositor::Sway:
      taken = RunClient({"grim", png.string()});
      break;
    case Compositor::Kwin:
      taken = RunClient({Tool().string(), "kwin-screenshot", png.string()});
      break;
    case Compositor::Gnome:
      taken = RunClient({Tool().string(), "gnome-screenshot", png.string()});
      break;
    case Compositor::Weston: {
      // weston-screenshooter writes into its working folder, under a name of its own.
      const std::string command = "cd '" + folder_.string() +
                                  "' && rm -f wayland-screenshot-*.png && weston-screenshooter && "
                                  "mv wayland-screenshot-*.png screenshot.png";
      // The commands are joined by &&, so the shell's status is 0 just when each of them worked,
      // including the rename to the file loaded below. Old pictures are removed first so that the
      // pattern in mv finds the new one alone.
      taken = RunClient({"sh", "-c", command});
      break;
    }
  }
  if (!taken) return std::nullopt;
  QImage image;
  if (!image.load(QString::fromStdString(png.string()))) return std::nullopt;
  // Whatever format the PNG has, each pixel is now one 32-bit value that can be read as a QRgb.
  image = image.convertToFormat(QImage::Format_RGB32);
  e2e::Screenshot shot;
  shot.width = image.width();
  shot.height = image.height();
  shot.pixels.reserve(static_cast<std::size_t>(shot.width) * static_cast<std::size_t>(shot.height));
  for (int y = 0; y < shot.height; ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    // Pixels are stored row by row from the top left. The mask drops the alpha byte, so 0xFF3A6EA5
    // becomes 0x3A6EA5 and compares equal to the tests' colours.
    for (int x = 0; x < shot.width; ++x) shot.pixels.push_back(row[x] & 0xFFFFFFu);
  }
  // The copy is an extra for whoever looks at the results: failing to write it does not fail the
  // capture.
  if (!keep.empty()) fs::copy_file(png, keep, fs::copy_options::overwrite_existing, ignored);
  return shot;
}

}  // namespace wisplet::wayland
