// Starting the program when the user logs in: the autostart entry that freedesktop.org
// desktops read, $XDG_CONFIG_HOME/autostart/wisplet.desktop.
#pragma once

#include <optional>
#include <string>

namespace wisplet::host {

// The entry's text for an executable given by its absolute path, and a program folder to pass
// with --folder (none when empty); nullopt when a path cannot be written into an entry (not
// UTF-8, or a line break).
std::optional<std::string> AutostartEntry(const std::string& executable,
                                          const std::string& programFolder);

struct AutostartResult {
  bool ok = false;
  std::string message;  // what was done, or why nothing could be
};

// Writes the entry (replacing any there) or removes it, in the autostart folder of the given
// configuration home.
AutostartResult SetAutostart(bool on, const std::string& configHome,
                             const std::string& executable, const std::string& programFolder);

}  // namespace wisplet::host
