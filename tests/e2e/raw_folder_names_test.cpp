// A character folder whose name is code page 932 bytes, as a pack made on Japanese Windows
// unpacks on Linux: shown by its text in the menu, current once chosen and at the next start,
// its settings file written in the folder of that very name.
#include <filesystem>
#include <set>

#include "e2e_characters.h"
#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

// ソ and 表 end in the byte 0x5C; 纊 is 0xED40 here, and its text converts back to its other
// code, 0xFA5C: a path made from the text would name another folder.
const std::string kRaw = "\x83\x5C\x95\x5C\xED\x40";
const std::string kReEncoded = "\x83\x5C\x95\x5C\xFA\x5C";
const std::string kText = "ソ表纊";

class RawFolderNameTest : public DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (HasFatalFailure()) return;
    if (Launch().UnderWine()) GTEST_SKIP() << "Windows keeps folder names as text already";
    Folder().AddCharacter("Alpha", AlphaFrames());
  }

  // The favourites submenu as it is drawn (its size and pixels), the first folder selected;
  // the menus are closed again afterwards.
  std::string FavouritesLook() {
    if (!OpenMenu(32, 32)) {
      ADD_FAILURE() << "no menu opened on the badge";
      return {};
    }
    PressOnMenu("Down", 32, 32);  // 設定
    PressOnMenu("Down", 32, 32);  // お気に入り
    std::set<xcb_window_t> open;
    for (const TopWindow& w : OtherWindows(32, 32)) open.insert(w.id);
    PressOnMenu("Right", 32, 32);
    std::string look;
    for (const TopWindow& w : OtherWindows(32, 32)) {
      if (open.count(w.id) != 0) continue;
      look = std::to_string(w.width) + "x" + std::to_string(w.height) + ":" +
             X().WindowPixels(w.id, w.width, w.height);
    }
    Xdotool({"key", "Escape"});
    Xdotool({"key", "Escape"});
    EXPECT_TRUE(WaitUntil([&] { return OtherWindows(32, 32).empty(); }, milliseconds(3000)))
        << "the menus stayed open";
    return look;
  }
  std::string StoredFolder() {
    return SettingValue(Folder().ReadFile("WISPLET.ini").value_or(""), "Setting", "Folder")
        .value_or("(none)");
  }
};

TEST_F(RawFolderNameTest, IsShownByItsTextChosenAndCurrentAgainAtTheNextStart) {
  Folder().AddCharacter(kRaw, BetaFrames());
  StartProgram();
  ASSERT_EQ(WaitForCharacters(1, 32, 32).size(), 1u);
  const std::string rawLook = FavouritesLook();
  ASSERT_FALSE(rawLook.empty()) << "no submenu opened";

  Choose(menu::Favourite(1), 32, 32);
  if (HasFatalFailure()) return;
  EXPECT_EQ(WaitForCharacters(1, 24, 40, Launch().Patience(milliseconds(3000))).size(), 1u)
      << "the folder's character did not come";
  EXPECT_TRUE(Characters(32, 32).empty()) << "Alpha's character stayed";
  // The text is stored, in the file's code page; the settings go into the folder itself.
  EXPECT_EQ(StoredFolder(), Cp932(kText));
  const std::string settings = Folder().ReadFile(kRaw + "/WISPLET.ini").value_or("");
  EXPECT_EQ(SettingValue(settings, "Char", "Count"), "1");
  EXPECT_EQ(SettingValue(settings, "Move", "Mode"), Cp932("静止"));
  EXPECT_FALSE(std::filesystem::exists(Folder().Path() / kReEncoded));

  StopProgram();
  StartProgram();
  EXPECT_EQ(WaitForCharacters(1, 24, 40).size(), 1u) << "the folder was not current again";
  EXPECT_TRUE(Characters(32, 32).empty());
  StopProgram();

  // The same folders with the name given as UTF-8 text, Alpha current as before: the
  // submenu must be drawn alike, pixel for pixel.
  std::filesystem::rename(Folder().Path() / kRaw, Folder().Path() / kText);
  Folder().WriteSettings("WISPLET.ini", {{"Setting", "Folder", "Alpha"}});
  StartProgram();
  ASSERT_EQ(WaitForCharacters(1, 32, 32).size(), 1u);
  const std::string textLook = FavouritesLook();
  EXPECT_TRUE(textLook == rawLook) << "the folder's caption is not drawn as " << kText;
}

}  // namespace
}  // namespace wisplet::e2e
