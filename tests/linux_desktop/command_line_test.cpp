// The Linux program's command line as it is read before the display opens.
#include <gtest/gtest.h>

#include "platform/linux_desktop/command_line.h"

namespace wisplet::platform::linux_desktop {
namespace {

using Action = CommandLine::Action;
using Backend = CommandLine::Backend;

TEST(CommandLine, ReadsTheOptionsOfXProgramsAndItsOwn) {
  // The defaults let a row state only what its options change. The fields after the action are
  // filled by position, so a row that sets a late one passes "" or false for those before it.
  // Since the loop compares every field, a value left out is also a check that the option does not
  // touch it.
  struct Case {
    std::vector<std::string> arguments;
    Action action;
    std::string display = {}, folder = {}, pack = {};
    bool autostartOn = false;
    Backend backend = Backend::Chosen;
  };
  // The -session row expects its value in no field: 1234abcd is consumed with its option, and the
  // -display after it is still read. Values are taken from the next argument or from after an
  // equals sign, with the same result.
  const Case cases[] = {
      {{}, Action::Start},
      {{"-display", ":7"}, Action::Start, ":7"},
      {{"-session", "1234abcd", "-display", "host:0.0"}, Action::Start, "host:0.0"},
      {{"--folder", "pets"}, Action::Start, "", "pets"},
      {{"--folder=my pets"}, Action::Start, "", "my pets"},
      {{"--autostart", "on"}, Action::Autostart, "", "", "", true},
      {{"--autostart=off", "--folder", "x"}, Action::Autostart, "", "x"},
      {{"--import", "ねこ.zip"}, Action::Import, "", "", "ねこ.zip"},
      {{"--help"}, Action::Help},
      {{"--version", "--bogus"}, Action::Version},  // the usual way: these two win
      {{"--import", "a.zip", "--help"}, Action::Help},
      {{"--diagnose"}, Action::Diagnose},
      {{"--diagnose", "-display", ":3", "--folder", "x"}, Action::Diagnose, ":3", "x"},
      {{"--backend", "wayland"}, Action::Start, "", "", "", false, Backend::Wayland},
      {{"--backend=x11", "--diagnose"}, Action::Diagnose, "", "", "", false, Backend::X11},
  };
  for (const Case& c : cases) {
    const CommandLine line = ParseCommandLine(c.arguments);
    // A struct's index would not tell which row failed, so the whole argument list goes into each
    // message; the action's message adds the parser's own error text.
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(line.action, c.action) << shown << ": " << line.error;
    EXPECT_EQ(line.display, c.display) << shown;
    EXPECT_EQ(line.folder, c.folder) << shown;
    EXPECT_EQ(line.pack, c.pack) << shown;
    EXPECT_EQ(line.autostartOn, c.autostartOn) << shown;
    EXPECT_EQ(line.backend, c.backend) << shown;
  }
}

TEST(CommandLine, RefusesWhatItDoesNotTake) {
  // Each row is a complete command line that must be refused as a whole. Values are matched by
  // exact case: Wayland fails here while wayland is accepted above.
  const std::vector<std::vector<std::string>> wrong = {
      {"-h"},  // only -display and -session have a single dash
      {"--bogus"},
      {"-display"},
      {"--folder"},
      {"--folder="},
      {"--autostart", "maybe"},
      {"--autostart", "on", "--import", "a.zip"},
      {"--import", "a.zip", "--import", "b.zip"},  // the first one would go unnoticed
      {"--diagnose", "--import", "a.zip"},
      {"--diagnose=yes"},
      {"--backend"},
      {"--backend", "Wayland"},
      {"--backend=win32"},
      {"--backend="},
      {"pack.zip"},
      {"-platform", "offscreen"},  // a toolkit's options are not the program's
  };
  for (const auto& arguments : wrong) {
    const CommandLine line = ParseCommandLine(arguments);
    EXPECT_EQ(line.action, Action::Error) << ::testing::PrintToString(arguments);
    EXPECT_FALSE(line.error.empty());
    // The message has to be a single line, without even a newline at its end.
    EXPECT_EQ(line.error.find('\n'), std::string::npos);
  }
}

// The text is compared whole, so a new version number has to be entered here too.
TEST(CommandLine, NamesTheVersion) { EXPECT_EQ(VersionLine(), "WISPLET 1.0.0"); }

}  // namespace
}  // namespace wisplet::platform::linux_desktop
