// Reading the Linux program's command line.
#include "platform/linux_desktop/command_line.h"

#include <optional>

namespace wisplet::platform::linux_desktop {
namespace {

using Action = CommandLine::Action;

// Starts from a fresh CommandLine, so no option read before the error reaches the caller.
CommandLine Failure(std::string error) {
  CommandLine line;
  line.action = Action::Error;
  line.error = std::move(error);
  return line;
}

}  // namespace

// Reads every argument even after a failure, because a later --help or --version still has to win.
// What to return is decided only after the loop.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  std::optional<Action> command;  // --autostart, --import or --diagnose, which exclude each other
  bool help = false, version = false;
  std::optional<CommandLine> failure;
  // Keeps the first failure; later ones are dropped, so the user sees the earliest problem.
  const auto fail = [&](std::string error) {
    if (!failure) failure = Failure(std::move(error));
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::string name = arguments[i];
    std::optional<std::string> value;
    // Only long options are split, and at the first "=": "--folder=/a=b" gives the name "--folder"
    // and the value "/a=b". "-display=:1" stays whole and ends as an unknown option.
    if (name.rfind("--", 0) == 0) {
      if (const std::size_t eq = name.find('='); eq != std::string::npos) {
        value = name.substr(eq + 1);
        name.resize(eq);
      }
    }
    // A value after "=" is used even when empty. Otherwise the next argument is consumed, whatever
    // it looks like, and advancing i keeps the loop from reading it again as an option.
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < arguments.size()) return arguments[++i];
      fail("option " + name + " needs a value");
      return std::nullopt;
    };
    // Repeating the same command is no conflict: with "--autostart on --autostart off" the last
    // value holds.
    const auto setCommand = [&](Action action) {
      if (command && *command != action)
        fail("--autostart, --import and --diagnose cannot be given together");
      command = action;
      line.action = action;
    };
    if (name == "--help") {
      help = true;
    } else if (name == "--version") {
      version = true;
    } else if (name == "--diagnose") {
      if (value) fail("--diagnose takes no value");
      setCommand(Action::Diagnose);
    } else if (name == "-display") {
      if (auto v = takeValue()) line.display = *v;
    } else if (name == "-session") {
      // The id must still be consumed, or the loop would reject it as an unexpected argument.
      takeValue();  // a session manager's id: the program keeps no session state
    } else if (name == "--backend") {
      if (auto v = takeValue()) {
        if (*v == "x11") {
          line.backend = CommandLine::Backend::X11;
        } else if (*v == "wayland") {
          line.backend = CommandLine::Backend::Wayland;
        } else {
          fail("--backend takes x11 or wayland, not " + *v);
        }
      }
    } else if (name == "--folder") {
      if (auto v = takeValue()) {
        // "--folder=" gets this far with an empty value. An empty folder field means the usual
        // program folder, so it is refused here instead of being taken as no option at all.
        if (v->empty()) fail("--folder needs a folder");
        line.folder = *v;
      }
    } else if (name == "--autostart") {
      if (auto v = takeValue()) {
        // The fields are still set after a failure, which does no harm: the failure is returned in
        // place of this line.
        if (*v != "on" && *v != "off") fail("--autostart takes on or off, not " + *v);
        line.autostartOn = *v == "on";
        setCommand(Action::Autostart);
      }
    } else if (name == "--import") {
      if (auto v = takeValue()) {
        if (v->empty()) fail("--import needs an archive");
        // An empty pack stands for none given yet, so a second --import fails even when it names
        // the same archive.
        if (!line.pack.empty()) fail("--import takes one archive; import each on its own");
        line.pack = *v;
        setCommand(Action::Import);
      }
    } else if (!name.empty() && name[0] == '-') {
      // Shows the argument as typed, since name has already lost any "=value" part.
      fail("unknown option " + arguments[i]);
    } else {
      fail("unexpected argument " + arguments[i]);
    }
  }
  // Must come before the failure check, so that help is shown even beside a mistyped option. With
  // both given, help wins over version.
  if (help || version) {
    CommandLine only;
    only.action = help ? Action::Help : Action::Version;
    return only;
  }
  if (failure) return *failure;
  return line;
}

std::string Usage() {
  return "Usage: wisplet [OPTION]...\n"
         "A desktop mascot: animated characters that stand, walk, drift or bounce on the\n"
         "desktop. Right-click the badge in the top-left corner of the screen for the menu.\n"
         "\n"
         "  --backend x11|wayland\n"
         "                       draw on the X display (through XWayland in a Wayland\n"
         "                       session), or on the Wayland compositor itself; without\n"
         "                       it, wayland where the compositor offers the layer shell\n"
         "  -display NAME        use the X display NAME instead of $DISPLAY\n"
         "  --folder DIR         use DIR as the program folder (its subfolders are the\n"
         "                       characters)\n"
         "  --import PACK.zip    unpack a character pack into the program folder, and exit\n"
         "  --autostart on|off   start WISPLET when you log in, or stop doing so, and exit\n"
         "  --diagnose           show which backend runs and why, and what WISPLET finds on\n"
         "                       the display (the compositor, monitors or outputs, scale),\n"
         "                       and exit\n"
         "  --help               show this help, and exit\n"
         "  --version            show the version, and exit\n";
}

// The two literals are joined at compile time, so WISPLET_VERSION must be a string literal.
std::string VersionLine() { return "WISPLET " WISPLET_VERSION; }

}  // namespace wisplet::platform::linux_desktop
