// Start-up in program folders it cannot use: without any subfolder, or when the chosen folder
// holds no frame, it says so, on the terminal too, and ends after OK with the failure status.
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_characters.h"
#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

class FailureTest : public DesktopTest {};

TEST_F(FailureTest, NoSubfolderShowsAMessageAndEndsAfterOk) {
  Folder().WriteFile("readme.txt", "no character here");
  StartProgram();
  std::vector<TopWindow> boxes;
  ASSERT_TRUE(WaitUntil([&] { return !(boxes = OtherWindows(0, 0)).empty(); },
                        Launch().StartLimit()))
      << "no message window appeared";
  // The message waits for its OK.
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(ProgramRunning()) << "the program ended before OK";
  // The badge is already out, but takes no input while the message is open.
  ASSERT_TRUE(Badge().has_value()) << "no badge behind the message";
  const std::size_t open = OtherWindows(0, 0).size();
  Xdotool({"mousemove", "5", "5", "click", "3"});
  std::this_thread::sleep_for(milliseconds(600));
  EXPECT_EQ(OtherWindows(0, 0).size(), open) << "a menu opened behind the message";
  Xdotool({"key", "Return"});
  const std::optional<int> status = WaitProgramExit(Launch().Patience(milliseconds(5000)));
  ASSERT_TRUE(status.has_value()) << "OK did not end the program";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
  // It ended before choosing a folder, so it wrote no settings.
  EXPECT_FALSE(Folder().ReadFile("WISPLET.ini").has_value());
}

struct EmptyFolderCase {
  const char* name;
  bool withFramesElsewhere;  // another folder holds frames, but the setting names the empty one
};

void PrintTo(const EmptyFolderCase& c, std::ostream* os) { *os << c.name; }

class EmptyFolderTest : public DesktopTest,
                        public ::testing::WithParamInterface<EmptyFolderCase> {};

TEST_P(EmptyFolderTest, SaysSoAndEndsWithTheFailureStatusAfterOk) {
  Folder().AddFolder("Empty");
  Folder().WriteFile("Empty/readme.txt", "no frames");
  if (GetParam().withFramesElsewhere) {
    Folder().AddCharacter("Zeta", AlphaFrames());
    Folder().WriteSettings("WISPLET.ini", {{"Setting", "Folder", "Empty"}});
  }
  StartProgram();
  ASSERT_TRUE(WaitUntil([&] { return !OtherWindows(0, 0).empty(); }, Launch().StartLimit()))
      << "no message window appeared";
  std::this_thread::sleep_for(milliseconds(500));
  EXPECT_TRUE(ProgramRunning()) << "the program ended before OK";
  Xdotool({"key", "Return"});
  const std::optional<int> status = WaitProgramExit(Launch().Patience(milliseconds(5000)));
  ASSERT_TRUE(status.has_value()) << "OK did not end the program";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "wait status " << *status;
  if (!Launch().UnderWine()) {
    std::ifstream in(Folder().LogPath());
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("wisplet: cannot start: no frame file (*.ico;*.bmp;*.gif) in " +
                             (Folder().Path() / "Empty").string() + "\n"),
              std::string::npos)
        << log.str();
  }
  EXPECT_EQ(SettingValue(Folder().ReadFile("WISPLET.ini").value_or(""), "Setting", "Folder"),
            "Empty");
  EXPECT_FALSE(Folder().ReadFile("Empty/WISPLET.ini").has_value());
}

INSTANTIATE_TEST_SUITE_P(ChosenFolder, EmptyFolderTest,
                         ::testing::Values(EmptyFolderCase{"first_folder", false},
                                           EmptyFolderCase{"stored_folder", true}),
                         [](const ::testing::TestParamInfo<EmptyFolderCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace wisplet::e2e
