// The facts both Linux backends' --diagnose print alike.
#include "platform/linux_desktop/diagnose_facts.h"

#include <cstdio>
#include <optional>

#include "platform/host/host.h"
#include "platform/host/program_folder.h"

namespace wisplet::platform::linux_desktop {
namespace {

// The program folder whose settings file the program would read, without making it.
std::optional<std::string> SettingsFolder(const CommandLine& line) {
  // A folder named on the command line wins before the executable's own place is even looked up.
  if (!line.folder.empty()) return line.folder;
  const std::string executableFolder = host::ExecutableFolder();
  if (!host::IsInstalledCopy(executableFolder)) return executableFolder;
  return host::UserProgramFolder();
}

}  // namespace

void Fact(const char* name, const std::string& value) {
  std::printf("%s: %s\n", name, value.c_str());
}

std::string Place(const ScreenRect& r) {
  // A negative number brings its own minus sign from to_string, so a plus is added only from 0 up:
  // 1280 by 800 at x -1280, y 0 gives "1280x800-1280+0".
  return std::to_string(r.width) + "x" + std::to_string(r.height) + (r.x < 0 ? "" : "+") +
         std::to_string(r.x) + (r.y < 0 ? "" : "+") + std::to_string(r.y);
}

DesktopSettings SayProgramFolder(const CommandLine& line) {
  const std::optional<std::string> folder = SettingsFolder(line);
  // Without a folder nothing is read, and the caller gets default-constructed settings.
  const DesktopSettings settings = folder ? ReadDesktopSettings(*folder) : DesktopSettings{};
  Fact("program folder", folder ? *folder : "none (no home folder is known)");
  // A forcedScale of 0 counts as no setting, so the line is left out.
  if (settings.forcedScale != 0)
    Fact("scale setting", "Scale=" + std::to_string(settings.forcedScale));
  return settings;
}

}  // namespace wisplet::platform::linux_desktop
