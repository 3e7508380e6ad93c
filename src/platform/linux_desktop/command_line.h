// The Linux program's command line, read before the display opens: the options a desktop passes to X
// programs, and the program's own for the backend, the program folder, start at login and pack
// imports.
#pragma once

#include <string>
#include <vector>

namespace wisplet::platform::linux_desktop {

struct CommandLine {
  enum class Action {
    Start,      // show the mascot
    Help,       // print the usage, exit 0
    Version,    // print the version, exit 0
    Autostart,  // add or remove the autostart entry
    Import,     // unpack a pack into the program folder
    Diagnose,   // print what the program finds on the display, exit 0 (1 without a display)
    Error,      // print the error and the usage, exit 2
  };
  // --backend: which backend runs; Chosen leaves it to the desktop (wayland where the
  // compositor offers the layer shell, else x11).
  enum class Backend { Chosen, X11, Wayland };
  Action action = Action::Start;
  Backend backend = Backend::Chosen;
  std::string display;    // -display NAME; empty: $DISPLAY
  std::string folder;     // --folder DIR; empty: the usual program folder
  bool autostartOn = false;
  std::string pack;       // --import PACK.zip
  std::string error;      // for Action::Error: one line
};

// Options are "-display NAME" and "-session ID" (ignored) as X programs take them, and
// "--help", "--version", "--diagnose", "--backend x11|wayland", "--folder DIR",
// "--autostart on|off", "--import PACK.zip" (long options also as "--name=value"). "--help"
// and "--version" win over everything else; any other argument starting with "-" is unknown,
// and the program takes no other arguments.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The usage text, ending in a line break.
std::string Usage();
// "WISPLET 1.0.0".
std::string VersionLine();

}  // namespace wisplet::platform::linux_desktop
