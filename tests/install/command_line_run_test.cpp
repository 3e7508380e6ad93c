// The Linux command line as a person types it: the commands that need no display run without
// one, a missing display is one clear line, -display picks the display for every window, and
// the autostart entry and pack imports do what they say.
#include <fstream>

#include "e2e_fixture.h"
#include "install_support.h"
#include "test_zip.h"

namespace wisplet::install {
namespace {

namespace fs = std::filesystem;
using e2e::milliseconds;

std::string Program() { return (e2e::BuiltProgramFolder() / "wisplet").string(); }

// Counts newline characters, so an unfinished last line is not counted: "a\nb" gives 1.
std::size_t Lines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(CommandLineRun, AnswersWithoutADisplay) {
  // Standard error is dropped here, so the text found below must have come from standard output.
  const Finished help = RunToEnd({Program(), "--help"}, {}, true);
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.output.starts_with("Usage: wisplet")) << help.output;
  EXPECT_NE(help.output.find("--autostart on|off"), std::string::npos);
  EXPECT_NE(help.output.find("--diagnose"), std::string::npos);
  EXPECT_NE(help.output.find("--backend x11|wayland"), std::string::npos);

  // Both streams end up in this output, so the exact match below also rules out anything on
  // standard error.
  const Finished version = RunToEnd({Program(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "WISPLET 1.0.0\n");

  const Finished unknown = RunToEnd({Program(), "--frobnicate"});
  // A command line that cannot be understood ends with 2, apart from the 1 that the tests below
  // expect when a valid command fails.
  EXPECT_EQ(unknown.status, 2);
  EXPECT_TRUE(unknown.output.starts_with("wisplet: unknown option --frobnicate\nUsage: wisplet"))
      << unknown.output;
  EXPECT_EQ(RunToEnd({Program(), "--frobnicate"}, {}, true).output, "");  // all on stderr
}

TEST(CommandLineRun, WithoutAReachableDisplaySaysSoInOneLine) {
  // One environment for RunToEnd and whether the message must mention Wayland under it.
  struct Case {
    std::vector<std::string> environment;
    bool wayland;  // a Wayland session, where XWayland is what is missing
  };
  // DISPLAY unset (the suite starts every program without it), then naming no server.
  for (const Case& c : {Case{{}, false}, Case{{"DISPLAY=:4093"}, false},
                        Case{{"DISPLAY=:4093", "WAYLAND_DISPLAY=wayland-93"}, true}}) {
    // A fresh folder for each case, so the listing below cannot hold a lock file left by the case
    // before.
    TempFolder folder;
    const Finished run = RunToEnd({Program(), "--folder", folder.Path().string()}, c.environment);
    EXPECT_EQ(run.status, 1) << run.output;
    EXPECT_EQ(Lines(run.output), 1u) << run.output;
    EXPECT_TRUE(run.output.starts_with("wisplet: cannot open the X display")) << run.output;
    // Compares two truths, so the word must be missing in the first two cases as well as present
    // in the third.
    EXPECT_EQ(run.output.find("Wayland") != std::string::npos, c.wayland) << run.output;
    // Nothing but the one-copy lock, taken before the display is looked for.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.Path()))
      names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{".wisplet.lock"});
    // The same command with standard error dropped: an empty result shows that the one line went
    // there.
    EXPECT_EQ(RunToEnd({Program(), "--folder", folder.Path().string()}, c.environment, true).output, "");
  }
}

TEST(CommandLineRun, DiagnoseWithoutADisplaySaysWhatItCanAndFails) {
  TempFolder folder;
  // The bare WAYLAND_DISPLAY empties that variable, which the report must then give as not set.
  // Standard output alone is kept, since the report belongs there even when the command fails.
  const Finished run = RunToEnd({Program(), "--diagnose", "--folder", folder.Path().string()},
                                {"DISPLAY=:4093", "WAYLAND_DISPLAY"}, true);
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_TRUE(run.output.starts_with(
      "backend: x11 (WAYLAND_DISPLAY is not set)\ndisplay: :4093\nWayland session: no"))
      << run.output;
  // The newlines on both sides make this a match of the whole line; the search for "display
  // opened: no" leaves the end open, so more may follow on that line.
  EXPECT_NE(run.output.find("\nprogram folder: " + folder.Path().string() + "\n"),
            std::string::npos)
      << run.output;
  EXPECT_NE(run.output.find("\ndisplay opened: no"), std::string::npos) << run.output;
  // Unlike a plain start, which leaves .wisplet.lock behind, a diagnosis must not even take the
  // lock.
  EXPECT_TRUE(fs::is_empty(folder.Path()));
}

TEST(CommandLineRun, AutostartOnAndOffUnderAFreshConfigurationHome) {
  TempFolder config;
  // Points the program at a temporary folder, so the autostart entry of whoever runs the tests is
  // neither written nor removed.
  const std::vector<std::string> environment = {"XDG_CONFIG_HOME=" + config.Path().string()};
  const fs::path entry = config.Path() / "autostart/wisplet.desktop";
  const Finished on = RunToEnd({Program(), "--autostart", "on"}, environment);
  ASSERT_EQ(on.status, 0) << on.output;
  EXPECT_NE(on.output.find(entry.string()), std::string::npos) << on.output;
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  // The executable's own absolute path, so that a relocated copy starts too.
  EXPECT_NE(text.find("\nExec=" + fs::canonical(Program()).string() + "\n"), std::string::npos)
      << text;
  // An outside judge of the entry's syntax; the tool has to be installed where the tests run.
  const Finished valid = RunToEnd({"desktop-file-validate", entry.string()});
  EXPECT_EQ(valid.status, 0) << valid.output;

  const Finished off = RunToEnd({Program(), "--autostart", "off"}, environment);
  EXPECT_EQ(off.status, 0) << off.output;
  EXPECT_FALSE(fs::exists(entry));
  // Only asks that the two answers differ; the wording for "off" is not fixed here.
  EXPECT_NE(off.output, on.output);
}

TEST(CommandLineRun, AutostartOnRefusesAHomeThatDoesNotExist) {
  TempFolder sandbox;
  // The parent exists and only this last folder is missing, so a program that tried to create it
  // would succeed and be caught by the last check.
  const fs::path home = sandbox.Path() / "gone";
  // HOME decides here because the suite unsets XDG_CONFIG_HOME before the first test.
  const Finished on = RunToEnd({Program(), "--autostart", "on"}, {"HOME=" + home.string()});
  EXPECT_EQ(on.status, 1) << on.output;
  EXPECT_EQ(on.output, "wisplet: cannot add the autostart entry: the home folder " + home.string() +
                           " does not exist: set HOME to your home folder, or XDG_CONFIG_HOME\n");
  EXPECT_FALSE(fs::exists(home));
}

std::string Cp932(const std::string& utf8) { return e2e::Cp932(utf8); }

TEST(CommandLineRun, ImportsACodePage932PackAndRefusesHostileOnes) {
  TempFolder sandbox;
  const fs::path folder = sandbox.Path() / "programs";
  fs::create_directories(folder);
  // Real picture bytes go into every archive below, so a hostile one differs from a good one by
  // its names or its link, not by a broken frame.
  std::ifstream frameFile(e2e::BuiltProgramFolder() / "Pip" / "01.bmp", std::ios::binary);
  const std::string frame((std::istreambuf_iterator<char>(frameFile)), {});
  // ソ, 表 and 能 end in 0x5C, the backslash, in code page 932.
  const std::string pack = (sandbox.Path() / "pack.zip").string();
  // Taking 0x5C for a separator would cut ソ (0x83 0x5C) in half. The second entry puts such a
  // character in a file name as well as in the folder name.
  testing::WriteZip(pack, {testing::ZipFile(Cp932("ソ表能/01.bmp"), frame),
                           testing::ZipFile(Cp932("ソ表能/能02.bmp"), frame)});
  const Finished imported = RunToEnd({Program(), "--folder", folder.string(), "--import", pack});
  ASSERT_EQ(imported.status, 0) << imported.output;
  EXPECT_NE(imported.output.find("ソ表能"), std::string::npos) << imported.output;
  EXPECT_TRUE(fs::is_regular_file(folder / "ソ表能" / "能02.bmp"));
  // The same pack again clashes with what it made: refused, nothing written.
  const auto before = FolderState(sandbox.Path());
  const Finished again = RunToEnd({Program(), "--folder", folder.string(), "--import", pack});
  EXPECT_EQ(again.status, 1);

  // Each archive opens with a harmless entry, so an importer that wrote files while still checking
  // would leave A/01.bmp behind. Taken from the programs folder, "../../" climbs out of the
  // sandbox, while "A\..\..\" read with backslashes as separators lands in the sandbox itself,
  // where FolderState sees it.
  const std::vector<std::vector<testing::ZipEntry>> hostile = {
      {testing::ZipFile("A/01.bmp", frame), testing::ZipFile("../../escaped.bmp", frame)},
      {testing::ZipFile("A/01.bmp", frame), testing::ZipFile("/tmp/escaped.bmp", frame)},
      {testing::ZipFile("A/01.bmp", frame), testing::ZipFile("A\\..\\..\\escaped.bmp", frame)},
      {testing::ZipFile("A/01.bmp", frame), testing::ZipLink("A/02.bmp", "/etc/passwd")},
  };
  for (const auto& entries : hostile) {
    const std::string archive = (sandbox.Path() / "hostile.zip").string();
    testing::WriteZip(archive, entries);
    // Taken after the archive is written, so the archive is part of the state and only the import
    // can change it.
    const auto withArchive = FolderState(sandbox.Path());
    const Finished refused = RunToEnd({Program(), "--folder", folder.string(), "--import", archive});
    EXPECT_EQ(refused.status, 1) << refused.output;
    EXPECT_TRUE(refused.output.starts_with("wisplet: cannot import")) << refused.output;
    // Times of change are compared too, so a file made and removed again inside the programs
    // folder still shows, through that folder's own time.
    EXPECT_EQ(FolderState(sandbox.Path()), withArchive) << refused.output;
    EXPECT_FALSE(fs::exists("/tmp/escaped.bmp"));
    fs::remove(archive);
  }
  // Covers the repeated import and all the hostile ones. Adding and removing hostile.zip changes
  // the time of the sandbox folder itself, but FolderState records only what lies below it.
  EXPECT_EQ(FolderState(sandbox.Path()), before);
}

class DisplayOption : public e2e::DesktopTest {};

TEST_F(DisplayOption, PutsTheBadgeTheCharactersAndTheMenuOnTheNamedDisplay) {
  Folder().CopyFolderFrom(e2e::BuiltProgramFolder() / "Pip", "Pip");
  // Written before the start, so the three characters awaited below come from the settings and not
  // from a choice in the menu.
  Folder().WriteSettings("Pip/WISPLET.ini", {{"Char", "Count", "3"}});
  StartProgram({"-display", DisplayName()}, false);
  ASSERT_TRUE(WaitUntil([&] { return Badge().has_value(); }, milliseconds(10000)));
  EXPECT_EQ(WaitForCharacters(3, 72, 72).size(), 3u);
  EXPECT_TRUE(OpenMenu(72, 72)) << "the menu opened on no display the test sees";
}

TEST_F(DisplayOption, DiagnoseSaysWhatTheDisplayIsAndStartsNothing) {
  Folder().CopyFolderFrom(e2e::BuiltProgramFolder() / "Pip", "Pip");
  const auto files = Folder().Files();
  const Finished run =
      RunToEnd({Program(), "-display", DisplayName(), "--diagnose", "--folder",
                Folder().Path().string()},
               {"WAYLAND_DISPLAY"}, true);
  EXPECT_EQ(run.status, 0) << run.output;
  // Each piece is searched for on its own, so the order of the lines is not checked. A closing
  // newline pins the whole value: "scale: 1\n" does not match a scale of 1.5. The visual's number
  // is left open.
  for (const std::string& line :
       {std::string("backend: x11 (-display names an X display)\n"),
        "display: " + DisplayName() + "\n", std::string("XWayland: no\n"),
        std::string("compositing: off (no owner of _NET_WM_CM_S0)\n"),
        std::string("monitor: screen 1024x768+0+0, primary\n"),
        std::string("primary: 1024x768+0+0\n"), std::string("work area: 1024x768+0+0\n"),
        std::string("DPI: 96\n"), std::string("scale: 1\n"),
        std::string("visual: 24-bit root visual, visual 0x")})
    EXPECT_NE(run.output.find(line), std::string::npos) << line << " in:\n" << run.output;
  // Nothing of the program's on the screen, nothing written.
  EXPECT_TRUE(X().ProgramWindows().empty());
  EXPECT_EQ(Folder().Files(), files);
}

}  // namespace
}  // namespace wisplet::install
