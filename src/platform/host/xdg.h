// The per-user base folders of the freedesktop.org desktops: where a user's data and
// configuration live ($XDG_DATA_HOME, $XDG_CONFIG_HOME, each with its default under home).
#pragma once

#include <optional>
#include <string>

namespace wisplet::host {

// The base folder named by an XDG variable's value, else home followed by fallback (such as
// "/.local/share"). Relative values are no base folder (the desktops ignore them as well), and
// so is a relative home. nullopt when neither gives one.
std::optional<std::string> XdgBaseFolder(const char* value, const char* home,
                                         const std::string& fallback);

// The user's home: $HOME where it is absolute, else the password database's entry.
std::optional<std::string> HomeFolder();

// $XDG_DATA_HOME or ~/.local/share; $XDG_CONFIG_HOME or ~/.config.
std::optional<std::string> DataHome();
std::optional<std::string> ConfigHome();

// Why the base folder of an XDG variable ("XDG_CONFIG_HOME") cannot be used: it would lie in a
// home that is no folder (a HOME naming nothing, as in a service's environment), and a home is
// never made. Empty when the variable names the base folder or the home is a folder.
std::string MissingHome(const char* variable);

// Makes folder and every missing folder above it, new ones readable by the user alone as the
// desktops make their base folders. An error text, empty on success.
std::string MakeFolders(const std::string& folder);

}  // namespace wisplet::host
