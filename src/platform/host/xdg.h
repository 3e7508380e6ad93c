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

// Makes folder and every missing folder above it, new ones readable by the user alone as the
// desktops make their base folders. An error text, empty on success.
std::string MakeFolders(const std::string& folder);

}  // namespace wisplet::host
