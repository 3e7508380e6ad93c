// What the Linux program does before it opens its display: the commands that need no display,
// and the choice of the program folder.
#pragma once

#include <optional>
#include <string>

#include "platform/host/file_lock_posix.h"
#include "platform/host/instance_lock.h"
#include "platform/linux_desktop/command_line.h"

namespace wisplet::platform::linux_desktop {

// Carries out a command line that asks for something other than the mascot (the usage, the
// version, an error, the autostart entry, an import) and gives the exit status; nullopt when
// the mascot is to start or the display to be diagnosed, which need the backends.
std::optional<int> RunCommandWithoutDisplay(const CommandLine& line);

// The program folder of this run: --folder's, else for an installed copy the per-user folder
// (made and brought up to date), else the executable's folder; and for the per-user folder the
// lock of its set-up, held from before the set-up began (the caller keeps it as long as it
// changes the folder's contents). nullopt, after a line on stderr, when there is none to use.
struct ChosenFolder {
  std::string path;
  host::FileLock setupLock;  // held only for an installed copy's per-user folder
};
std::optional<ChosenFolder> ChooseProgramFolder(const CommandLine& line);

// The start of a mascot's run that both Linux programs share, before their display: the
// program folder chosen (and set up), this run's lock on it taken into runLock, and what an
// import killed midway left there removed. The folder's path, or the exit status to end with
// (a second copy for the folder, or no folder to use).
struct StartedFolder {
  std::string path;
  std::optional<int> exitStatus;  // set: end with it, nothing else to do
};
StartedFolder StartInProgramFolder(const CommandLine& line, host::InstanceLock& runLock);

}  // namespace wisplet::platform::linux_desktop
