// The Linux program's start before its display opens: display-free commands, the folder.
#include "platform/linux_desktop/before_display.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "core/program.h"
#include "platform/host/autostart.h"
#include "platform/host/exit_status.h"
#include "platform/host/host.h"
#include "platform/host/linux_start.h"
#include "platform/host/pack_import.h"
#include "platform/host/program_folder.h"
#include "platform/host/terminal.h"
#include "platform/host/xdg.h"

namespace wisplet::platform::linux_desktop {
namespace {

using host::Complain;
using host::Say;

// --folder's folder as an absolute path without a trailing separator, or nullopt (after a
// line on stderr) when it names no folder.
std::optional<std::string> NamedFolder(const std::string& folder) {
  std::error_code error;
  std::string path = std::filesystem::absolute(folder, error).lexically_normal().string();
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat st {};
  if (error || stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    Complain(folder + " is not a folder");
    return std::nullopt;
  }
  return path;
}

int Import(const CommandLine& line) {
  // The set-up lock stays held until the pack has landed: a start setting the folder up meanwhile
  // makes no shipped folder under the import's feet.
  const std::optional<ChosenFolder> chosen = ChooseProgramFolder(line);
  if (!chosen) return 1;
  const std::string& folder = chosen->path;
  const host::ImportResult result = host::ImportPack(line.pack, folder, kFramePattern);
  if (!result.ok) {
    Complain("cannot import " + line.pack + ": " + result.error + "; nothing was written");
    return 1;
  }
  std::string names;
  for (const std::string& name : result.made) names += (names.empty() ? "" : ", ") + name;
  Say(std::string(result.made.size() == 1 ? "made the character folder " : "made the character folders ") +
      names + " in " + folder + " (the menu lists new folders from the next start)");
  for (const std::string& left : result.left) Say("left out " + left);
  return 0;
}

int Autostart(const CommandLine& line) {
  const std::optional<std::string> config = host::ConfigHome();
  if (!config) {
    Complain("no home folder is known: set HOME or XDG_CONFIG_HOME");
    return 1;
  }
  if (const std::string missing = host::MissingHome("XDG_CONFIG_HOME");
      line.autostartOn && !missing.empty()) {
    Complain("cannot add the autostart entry: " + missing);
    return 1;
  }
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

std::optional<int> RunCommandWithoutDisplay(const CommandLine& line) {
  using Action = CommandLine::Action;
  switch (line.action) {
    case Action::Start:
    case Action::Diagnose: return std::nullopt;
    case Action::Help: std::fputs(Usage().c_str(), stdout); return 0;
    case Action::Version: std::puts(VersionLine().c_str()); return 0;
    case Action::Error:
      Complain(line.error);
      std::fputs(Usage().c_str(), stderr);
      return 2;
    case Action::Autostart: return Autostart(line);
    case Action::Import: return Import(line);
  }
  return 2;
}

std::optional<ChosenFolder> ChooseProgramFolder(const CommandLine& line) {
  if (!line.folder.empty()) {
    std::optional<std::string> named = NamedFolder(line.folder);
    if (!named) return std::nullopt;
    return ChosenFolder{std::move(*named), {}};
  }
  const std::string executableFolder = host::ExecutableFolder();
  if (!host::IsInstalledCopy(executableFolder)) return ChosenFolder{executableFolder, {}};
  std::optional<std::string> folder = host::UserProgramFolder();
  if (!folder) {
    Complain("no home folder is known: set HOME or XDG_DATA_HOME, or use --folder DIR");
    return std::nullopt;
  }
  host::FileLock setupLock = host::LockUserFolderSetup(*folder);
  // Without it the set-up goes on as well as it can: a second command setting the folder up at
  // the same moment is rare, and being unable to start at all would be worse.
  if (setupLock.status() != host::FileLock::Status::Held)
    Complain("setting up " + *folder + " without its lock: " + setupLock.reason());
  const host::PreparedFolder prepared =
      host::PrepareUserFolder(*folder, host::SharedCharactersFolder(executableFolder));
  for (const std::string& warning : prepared.warnings) Complain(warning);
  if (!prepared.usable) {
    Complain("cannot use the program folder: " + prepared.error +
             "; use --folder DIR to choose another");
    return std::nullopt;
  }
  return ChosenFolder{std::move(*folder), std::move(setupLock)};
}

StartedFolder StartInProgramFolder(const CommandLine& line, host::InstanceLock& runLock) {
  StartedFolder started;
  // One copy per program folder: only the mascot's run takes the lock, every other action has
  // been carried out before. It is taken before the display is opened, so that a second copy
  // ends at once, display or none; and under the set-up lock, so that the copy that set the
  // folder up is the one that runs.
  std::optional<ChosenFolder> chosen = ChooseProgramFolder(line);
  if (!chosen) {
    started.exitStatus = host::kExitFailed;
    return started;
  }
  if (const std::optional<int> status = host::TakeRunLock(chosen->path, runLock)) {
    started.exitStatus = status;
    return started;
  }
  chosen->setupLock.Release();
  // What an import killed midway left there; only a running copy may look, and this is it.
  host::RemoveStaleImports(chosen->path);
  started.path = std::move(chosen->path);
  return started;
}

}  // namespace wisplet::platform::linux_desktop
