// The autostart entry on Linux: written crash-safe as the settings files are, removed on request.
#include "platform/host/autostart.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/host/codepage.h"
#include "platform/host/files.h"
#include "platform/host/xdg.h"

namespace wisplet::host {
namespace {

// One argument of an Exec line: quoted where it holds anything but plain characters, with the
// characters the Exec rules reserve inside quotes escaped, then the string value's own escape
// of the backslash, and field codes kept off by doubling "%".
std::optional<std::string> ExecArgument(const std::string& argument) {
  if (!Utf8CodePoints(argument)) return std::nullopt;
  bool plain = !argument.empty();
  std::string quoted;
  for (char c : argument) {
    if (c == '\n' || c == '\r') return std::nullopt;
    if (std::strchr(" \t\"'\\><~|&;$*?#()`=", c) != nullptr) plain = false;
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  std::string out;
  for (char c : plain ? argument : "\"" + quoted + "\"") {
    if (c == '\\') out += '\\';
    if (c == '%') out += '%';
    out += c;
  }
  return out;
}

}  // namespace

std::optional<std::string> AutostartEntry(const std::string& executable,
                                          const std::string& programFolder) {
  std::optional<std::string> exec = ExecArgument(executable);
  if (!exec) return std::nullopt;
  if (!programFolder.empty()) {
    const std::optional<std::string> folder = ExecArgument(programFolder);
    if (!folder) return std::nullopt;
    *exec += " --folder " + *folder;
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Name=WISPLET\n"
         "Comment=A desktop mascot: animated characters on your desktop\n"
         "Exec=" + *exec + "\n"
         "Icon=wisplet\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

AutostartResult SetAutostart(bool on, const std::string& configHome,
                             const std::string& executable, const std::string& programFolder) {
  const std::string folder = configHome + "/autostart";
  const std::string path = folder + "/wisplet.desktop";
  AutostartResult result;
  if (!on) {
    if (unlink(path.c_str()) == 0) {
      result.ok = true;
      result.message = "WISPLET no longer starts at login (removed " + path + ")";
    } else if (errno == ENOENT) {
      result.ok = true;
      result.message = "WISPLET was not set to start at login (there is no " + path + ")";
    } else {
      result.message = "cannot remove " + path + ": " + std::strerror(errno);
    }
    return result;
  }
  const std::optional<std::string> entry = AutostartEntry(executable, programFolder);
  if (!entry) {
    result.message = "cannot name " + executable + " in an autostart entry";
    return result;
  }
  if (std::string error = MakeFolders(folder); !error.empty()) {
    result.message = error;
    return result;
  }
  if (ReplaceFileAtomically(path, *entry) != ReplaceStatus::Ok) {
    result.message = "cannot write " + path;
    return result;
  }
  result.ok = true;
  result.message = "WISPLET now starts at login (" + path + " starts " + executable + ")";
  return result;
}

}  // namespace wisplet::host
