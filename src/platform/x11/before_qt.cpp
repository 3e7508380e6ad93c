// The Linux program's start before Qt: display-free commands, the display check, the folder.
#include "platform/x11/before_qt.h"

#include <sys/stat.h>
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "core/program.h"
#include "platform/host/autostart.h"
#include "platform/host/host.h"
#include "platform/host/pack_import.h"
#include "platform/host/program_folder.h"
#include "platform/host/xdg.h"
#include "platform/x11/x11_diagnose.h"

namespace wisplet::platform::x11 {
namespace {

// Handles the command line up to the point where the graphical program can start.
// RunCommandWithoutDisplay either carries out a one-off command and yields an exit status, or
// yields nullopt to let the start go on. CheckDisplay and ChooseProgramFolder then answer whether
// there is an X server to talk to and which folder to use; importing a pack asks for the same
// folder. Failures are reported on stderr where they are found, so callers need only pass on the
// status.
void Say(const std::string& text) { std::printf("wisplet: %s\n", text.c_str()); }
void Complain(const std::string& text) { std::fprintf(stderr, "wisplet: %s\n", text.c_str()); }

// --folder's folder as an absolute path without a trailing separator, or nullopt (after a
// line on stderr) when it names no folder.
std::optional<std::string> NamedFolder(const std::string& folder) {
  std::error_code error;
  // "/a/b/../c/" becomes "/a/c/" here and "/a/c" after the loop, while "/" alone keeps its slash.
  // A failure lands in error, which is tested below together with stat.
  std::string path = std::filesystem::absolute(folder, error).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  // stat follows symbolic links, so a link to a folder is accepted.
  if (error || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Complain(folder + " is not a folder");
    return std::nullopt;
  }
  return path;
}

int Import(const CommandLine& line) {
  const std::optional<std::string> folder = ChooseProgramFolder(line);
  // ChooseProgramFolder has already printed the reason.
  if (!folder) return 1;
  const host::ImportResult result = host::ImportPack(line.pack, *folder, kFramePattern);
  if (!result.ok) {
    Complain("cannot import " + line.pack + ": " + result.error + "; nothing was written");
    return 1;
  }
  std::string names;
  for (const std::string& name : result.made) names += (names.empty() ? "" : ", ") + name;
  Say(std::string(result.made.size() == 1 ? "made the character folder " : "made the character folders ") +
      names + " in " + *folder + " (the menu lists new folders from the next start)");
  // Items left out don't make the import fail: the status is still 0.
  for (const std::string& left : result.left) Say("left out " + left);
  return 0;
}

int Autostart(const CommandLine& line) {
  const std::optional<std::string> config = host::ConfigHome();
  if (!config) {
    Complain("no home folder is known: set HOME or XDG_CONFIG_HOME");
    return 1;
  }
  // Stays empty when no --folder was given, and SetAutostart receives it that way.
  std::string folder;
  if (!line.folder.empty()) {
    const std::optional<std::string> named = NamedFolder(line.folder);
    if (!named) return 1;
    folder = *named;
  }
  const host::AutostartResult result =
      host::SetAutostart(line.autostartOn, *config, host::ExecutablePath(), folder);
  if (!result.ok) {
    Complain(result.message);
    return 1;
  }
  Say(result.message);
  return 0;
}

}  // namespace

// A value is the exit status: 0 for done, 1 for a command that failed, 2 for a bad command line.
std::optional<int> RunCommandWithoutDisplay(const CommandLine& line) {
  using Action = CommandLine::Action;
  switch (line.action) {
    case Action::Start: return std::nullopt;
    case Action::Help: std::fputs(Usage().c_str(), stdout); return 0;
    case Action::Version: std::puts(VersionLine().c_str()); return 0;
    case Action::Error:
      Complain(line.error);
      std::fputs(Usage().c_str(), stderr);
      return 2;
    case Action::Autostart: return Autostart(line);
    case Action::Import: return Import(line);
    // Opens the display itself, and starts nothing: no lock, no window, no folder made.
    case Action::Diagnose: return Diagnose(line);
  }
  // Every case above returns, so only a value that none of them names gets here.
  return 2;
}

bool CheckDisplay(const CommandLine& line) {
  // Changes the environment of the whole process, so xcb_connect(nullptr) below and later readers
  // of DISPLAY see the chosen display.
  if (!line.display.empty()) setenv("DISPLAY", line.display.c_str(), 1);
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    Complain("cannot open the X display: DISPLAY is not set; on Wayland, XWayland is needed");
    return false;
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  const bool ok = c != nullptr && xcb_connection_has_error(c) == 0;
  // A connection in error must be released too, and its state has to be read before this call
  // frees it.
  xcb_disconnect(c);
  if (!ok)
    Complain(std::string("cannot open the X display ") + display +
             "; on Wayland, XWayland is needed");
  return ok;
}

// --folder wins; next comes the executable's own folder, unless the copy is an installed one,
// which uses a folder of the user's instead.
std::optional<std::string> ChooseProgramFolder(const CommandLine& line) {
  if (!line.folder.empty()) return NamedFolder(line.folder);
  const std::string executableFolder = host::ExecutableFolder();
  if (!host::IsInstalledCopy(executableFolder)) return executableFolder;
  const std::optional<std::string> folder = host::UserProgramFolder();
  if (!folder) {
    Complain("no home folder is known: set HOME or XDG_DATA_HOME, or use --folder DIR");
    return std::nullopt;
  }
  const host::PreparedFolder prepared =
      host::PrepareUserFolder(*folder, host::SharedCharactersFolder(executableFolder));
  // Warnings alone don't stop the start; only an unusable folder does.
  for (const std::string& warning : prepared.warnings) Complain(warning);
  if (!prepared.usable) {
    Complain("cannot use the program folder: " + prepared.error +
             "; use --folder DIR to choose another");
    return std::nullopt;
  }
  return folder;
}

}  // namespace wisplet::platform::x11
