// Start-up in program folders it cannot use: without any subfolder it says so and ends after
// OK; when the chosen folder holds no frame it ends without a word.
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
  EXPECT_TRUE(WaitProgramExit(Launch().Patience(milliseconds(5000))).has_value())
      << "OK did not end the program";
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

TEST_P(EmptyFolderTest, EndsSilently) {
  Folder().AddFolder("Empty");
  Folder().WriteFile("Empty/readme.txt", "no frames");
  if (GetParam().withFramesElsewhere) {
    Folder().AddCharacter("Zeta", AlphaFrames());
    Folder().WriteSettings("WISPLET.ini", {{"Setting", "Folder", "Empty"}});
  }
  StartProgram();
  // It ends by itself: a message would hold it until someone pressed OK.
  bool messageSeen = false;
  EXPECT_TRUE(WaitUntil(
      [&] {
        if (!OtherWindows(0, 0).empty()) messageSeen = true;
        return !ProgramRunning();
      },
      Launch().StartLimit()))
      << "the program did not end";
  EXPECT_FALSE(messageSeen) << "a window other than the badge was shown";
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
