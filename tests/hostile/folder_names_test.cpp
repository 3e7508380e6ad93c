// Character folders named with spaces, Japanese, and characters code page 932 has none for:
// chosen through the menu they become the current folder, the program settings file names
// them exactly (in UTF-8 with a byte-order mark for the last kind), and the next start begins
// with them.
#include "e2e_characters.h"
#include "hostile_files.h"
#include "hostile_fixture.h"

namespace wisplet::hostile {
namespace {

struct FolderName {
  const char* name;    // of the case
  std::string folder;  // UTF-8; every one sorts after "Alpha", so it is the second favourite
  bool inCp932;        // code page 932 can hold it
};

void PrintTo(const FolderName& c, std::ostream* os) { *os << c.name; }

class FolderNameTest : public HostileTest, public ::testing::WithParamInterface<FolderName> {
 protected:
  // The program settings file naming the folder, as the program writes it.
  static std::string ProgramFileNaming(const FolderName& c) {
    const std::string text = "[Setting]\r\nFolder=" + c.folder + "\r\n";
    return c.inCp932 ? Cp932(text) : Utf8WithMark(text);
  }
};

TEST_P(FolderNameTest, SwitchingToItMakesItCurrentAndNamesItExactly) {
  const FolderName& c = GetParam();
  Folder().AddCharacter("Alpha", e2e::AlphaFrames());
  Folder().AddCharacter(c.folder, e2e::BetaFrames());
  StartProgram();
  ASSERT_EQ(WaitForCharacters(1, 32, 32).size(), 1u);
  EXPECT_EQ(Folder().ReadFile("WISPLET.ini"), Cp932("[Setting]\r\nFolder=Alpha\r\n"));

  Choose(e2e::menu::Favourite(1), 32, 32);
  if (HasFatalFailure()) return;
  // Its frames are the character now: Beta's 24 x 40, not Alpha's 32 x 32.
  EXPECT_EQ(WaitForCharacters(1, 24, 40, milliseconds(5000)).size(), 1u);
  EXPECT_TRUE(Characters(32, 32).empty());
  // The switch reads the name back and marks the favourite it finds: had the name not come
  // back exactly, the first folder's would have been stored instead.
  EXPECT_EQ(Folder().ReadFile("WISPLET.ini"), ProgramFileNaming(c));
  // The spawner wrote the folder's own settings file there.
  EXPECT_EQ(e2e::SettingValue(Folder().ReadFile(c.folder + "/WISPLET.ini").value_or(""), "Char",
                              "Count"),
            "1");

  // The next start begins with it, from the file the program wrote.
  Choose(e2e::menu::kExit, 24, 40);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitEnding(milliseconds(5000)).has_value()) << "the exit command did not end it";
  StartProgram();
  EXPECT_EQ(SettledCharacters(1, 24, 40).size(), 1u);
  EXPECT_TRUE(Characters(32, 32).empty());
  EXPECT_EQ(Folder().ReadFile("WISPLET.ini"), ProgramFileNaming(c));
}

INSTANTIATE_TEST_SUITE_P(
    Names, FolderNameTest,
    ::testing::Values(FolderName{"spaces", "my  bird", true},
                      FolderName{"japanese", "ぴよ 2", true},
                      FolderName{"emoji", "😀 bird", false},
                      FolderName{"hangul", "한글", false}),
    [](const ::testing::TestParamInfo<FolderName>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wisplet::hostile
