// Character folders whose names are code page 932 bytes, as packs from Japanese Windows unpack
// on Linux: shown by their text, reached by their bytes, remembered by their text.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace wisplet::testing {
namespace {

// ソ and 表 end in the byte 0x5C; 纊 is 0xED40 here, and text converts back to its other code,
// 0xFA5C, so a path built from the text would name another folder.
const std::string kRaw = "\x83\x5C\x95\x5C\xED\x40";
const std::string kReEncoded = "\x83\x5C\x95\x5C\xFA\x5C";
const std::string kText = "ソ表纊";

class RawFolderNamesTest : public ProgramTest {
 protected:
  void Restart() {
    program.reset();
    ASSERT_FALSE(Start());
  }
  std::vector<std::string> FavouriteCaptions() {
    for (const platform::MenuEntry& entry : program->menu.PopupEntries()) {
      if (entry.caption != "お気に入り") continue;
      std::vector<std::string> captions;
      for (const platform::MenuEntry& item : entry.children) captions.push_back(item.caption);
      return captions;
    }
    return {};
  }
  int MarkedCount() {
    int marked = 0;
    for (int i = 0; i < program->menu.mokiniiri.Count(); ++i)
      marked += program->menu.mokiniiri(i).Checked ? 1 : 0;
    return marked;
  }
};

TEST_F(RawFolderNamesTest, AFolderIsShownByItsTextAndReachedByItsBytes) {
  AddFolder("Pip", {"0.bmp"});
  AddFolder(kRaw, {"0.bmp", "1.bmp"});
  WriteAppSetting(dir.Path(), "Setting", "Folder", kText);
  ASSERT_FALSE(Start());
  EXPECT_EQ(FavouriteCaptions(), (std::vector<std::string>{"Pip", kText}));
  EXPECT_EQ(program->menu.mokiniiri(1).Folder, kRaw);
  EXPECT_EQ(program->menu.mokiniiri.Marked(), 1);
  EXPECT_EQ(program->gCurrentFolder, kRaw);
  EXPECT_EQ(program->gFrameCount, 2);
  // The spawner's writes and a command's go into the folder itself.
  ASSERT_FALSE(Choose(kCmdCountBase + 1));
  EXPECT_EQ(CharSetting(kRaw, "Char", "Count"), "3");
  EXPECT_EQ(CharSetting(kRaw, "Anim", "Mode"), "普通");
  EXPECT_FALSE(std::filesystem::exists(dir.Fs() / kReEncoded));
  EXPECT_EQ(AppSetting("Setting", "Folder"), kText);
}

TEST_F(RawFolderNamesTest, AChosenFolderIsStoredAsTextInTheFilesEncodingAndCurrentAtTheNextStart) {
  struct Case {
    const char* why;
    std::string before;  // the program settings file before the start; empty: none
    std::string after;   // its bytes once the folder is chosen
  };
  const Case cases[] = {
      {"code page 932", "", "[Setting]\r\nFolder=" + kReEncoded + "\r\n"},
      {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF[Setting]\r\nFolder=Pip\r\n",
       "\xEF\xBB\xBF[Setting]\r\nFolder=" + kText + "\r\n"},
  };
  AddFolder("Pip", {"0.bmp"});
  AddFolder(kRaw, {"0.bmp", "1.bmp"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::filesystem::remove(AppIni());
    if (!c.before.empty()) WriteFile(AppIni(), c.before);
    Restart();
    ASSERT_EQ(program->gCurrentFolder, "Pip");
    ASSERT_FALSE(Choose(kCmdFavouriteBase + 1));
    EXPECT_EQ(program->gCurrentFolder, kRaw);
    EXPECT_EQ(program->gFrameCount, 2);
    EXPECT_EQ(program->menu.mokiniiri.Marked(), 1);
    EXPECT_EQ(ReadFile(AppIni()), c.after);
    EXPECT_EQ(CharSetting(kRaw, "Char", "Count"), "1");
    Restart();
    EXPECT_EQ(program->gCurrentFolder, kRaw);
    EXPECT_EQ(program->menu.mokiniiri.Marked(), 1);
  }
}

TEST_F(RawFolderNamesTest, OfTwoFoldersOfOneTextTheChosenIsMarkedAndTheLastIsRemembered) {
  // 0xED40 and 0xFA5C both read as 纊; the folders are told apart by their frame counts.
  const std::string first = "\xED\x40", last = "\xFA\x5C";
  AddFolder(first, {"0.bmp"});
  AddFolder(last, {"0.bmp", "1.bmp"});
  WriteAppSetting(dir.Path(), "Setting", "Folder", "纊");
  ASSERT_FALSE(Start());
  EXPECT_EQ(FavouriteCaptions(), (std::vector<std::string>{"纊", "纊"}));
  EXPECT_EQ(program->gCurrentFolder, last);  // the last match wins
  EXPECT_EQ(program->menu.mokiniiri.Marked(), 1);
  EXPECT_EQ(MarkedCount(), 1);

  ASSERT_FALSE(Choose(kCmdFavouriteBase + 0));
  EXPECT_EQ(program->gCurrentFolder, first);
  EXPECT_EQ(program->gFrameCount, 1);
  EXPECT_EQ(program->menu.mokiniiri.Marked(), 0);
  EXPECT_EQ(MarkedCount(), 1);
  EXPECT_EQ(AppSetting("Setting", "Folder"), "纊");
  EXPECT_TRUE(std::filesystem::exists(CharIni(first)));

  // Chosen again it is still the one marked; the text stored names both, and the next start
  // takes the last.
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 0));
  EXPECT_EQ(program->menu.mokiniiri.Marked(), 0);
  EXPECT_EQ(MarkedCount(), 1);
  Restart();
  EXPECT_EQ(program->gCurrentFolder, last);
}

TEST_F(RawFolderNamesTest, ANameOfNeitherEncodingIsShownWithReplacementsAndStoredAsValidText) {
  // 0xE9 is "é" in Western code pages, a cut character in UTF-8 and in code page 932.
  const std::string raw = "caf\xE9";
  const std::string caption = "caf\uFFFD";
  AddFolder("Pip", {"0.bmp"});
  AddFolder(raw, {"0.bmp", "1.bmp"});
  WriteAppSetting(dir.Path(), "Setting", "Folder", "Pip");
  ASSERT_FALSE(Start());
  EXPECT_EQ(FavouriteCaptions(), (std::vector<std::string>{caption, "Pip"}));
  ASSERT_FALSE(Choose(kCmdFavouriteBase + 0));
  EXPECT_EQ(program->gCurrentFolder, raw);
  EXPECT_EQ(program->gFrameCount, 2);
  EXPECT_EQ(CharSetting(raw, "Char", "Count"), "1");
  // Code page 932 has no U+FFFD: the file keeps its text and turns into UTF-8 with a mark,
  // never into a mix of encodings.
  EXPECT_EQ(ReadFile(AppIni()), "\xEF\xBB\xBF[Setting]\r\nFolder=" + caption + "\r\n");
  Restart();
  EXPECT_EQ(program->gCurrentFolder, raw);
  EXPECT_EQ(program->menu.mokiniiri.Marked(), 0);
}

}  // namespace
}  // namespace wisplet::testing
