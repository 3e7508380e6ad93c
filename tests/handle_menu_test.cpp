// The control handle (its built-in record, place, size and shape, the press that opens the
// menu), the popup menu's tree and its select-one-item rule, and the version dialog's layout.
#include <gtest/gtest.h>

#include "program_fixture.h"
#include "ui/control_handle.h"
#include "ui/version_dialog.h"

namespace wisplet::testing {
namespace {

// Runs the program against a fake platform and reads back what it asked for: the windows it made,
// the log of calls and the menus shown. The handle tests share one folder, Pip, which SetUp adds
// before the program is made or started; a test that needs more folders or another pixel size
// arranges that before Start. The last two tests need no running program and look at the menu
// array and the dialog model directly.
class HandleTest : public ProgramTest {
 protected:
  void SetUp() override { AddFolder("Pip", {"0.bmp"}); }
};

TEST_F(HandleTest, RecordZeroHoldsTheBadgeAndRecordOneStaysZero) {
  Make();
  BuildControlRegionData(*program);
  const auto& bytes = program->gControlRegion[0].bytes;
  // 40 values of four bytes: a header of 8, then room for eight rectangles of 4, the last of which
  // stays zero.
  ASSERT_EQ(bytes.size(), 160u);
  // The header counts 7 rectangles taking 7 x 16 = 112 bytes, and its last four values, 1, 1, 15,
  // 15, are the box that encloses them all.
  const std::int32_t want[] = {32, 1, 7, 112, 1, 1, 15, 15,  // header
                               1, 1, 13, 3,   1, 3, 14, 5,   1, 5, 15, 10,  1, 10, 14, 12,
                               1, 12, 13, 13, 3, 13, 12, 14, 5, 14, 10, 15, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 40; ++i) {
    // Put together from single bytes, lowest first, so the check does not depend on the byte order
    // of the machine running it.
    const std::int32_t v = static_cast<std::int32_t>(bytes[i * 4] | bytes[i * 4 + 1] << 8 |
                                                      bytes[i * 4 + 2] << 16 | bytes[i * 4 + 3] << 24);
    EXPECT_EQ(v, want[i]) << "field " << i;
  }
  // ASSERT stops at the first byte that is not zero instead of reporting each one.
  for (std::uint8_t b : program->gControlRegion[1].bytes) ASSERT_EQ(b, 0);
}

TEST_F(HandleTest, HandleIsAnOrdinaryShapedWindowAtTheTopLeftCorner) {
  ASSERT_FALSE(Start());
  const fake::FakeWindow& w = *fake.Window(program->frmControl.hwnd);
  EXPECT_EQ(w.kind, platform::WindowKind::ControlHandle);
  EXPECT_EQ(w.left, 0);
  EXPECT_EQ(w.top, 0);
  EXPECT_EQ(w.width, 16);
  EXPECT_EQ(w.height, 16);
  EXPECT_TRUE(w.visible);
  EXPECT_FALSE(w.topmost);
  // Right and bottom edges are exclusive: {1, 1, 13, 3} covers 12 x 2 pixels.
  const std::vector<platform::RegionRectPx> badge = {
      {1, 1, 13, 3}, {1, 3, 14, 5}, {1, 5, 15, 10}, {1, 10, 14, 12},
      {1, 12, 13, 13}, {3, 13, 12, 14}, {5, 14, 10, 15}};
  EXPECT_EQ(w.shape, badge);
  ASSERT_NE(w.picture, nullptr);
  EXPECT_EQ(w.picture->Width(), 16);
  // The region is handed over with 144 bytes: the header and seven rectangles, not eight.
  EXPECT_EQ(fake.Log()[0], "create 1");
  // Only the first region made is judged, since the loop stops there; 144 is the 32-byte header
  // plus 112 bytes of rectangles. With no such entry in the log the flag stays false and the test
  // fails.
  bool saw144 = false;
  for (const std::string& e : fake.Log()) {
    if (e.rfind("create-region", 0) == 0) {
      saw144 = e == "create-region 144";
      break;
    }
  }
  EXPECT_TRUE(saw144);
}

TEST_F(HandleTest, HandleIsTwoHundredFortyTwipsSquareWhateverThePixelSize) {
  // 240 twips at 12 a pixel are 20 pixels, where 15 a pixel would give 16. It is set before Start
  // so that the handle is created under it.
  fake.SetTwipsPerPixel(12, 12);
  ASSERT_FALSE(Start());
  const fake::FakeWindow& w = *fake.Window(program->frmControl.hwnd);
  EXPECT_EQ(w.width, 20);
  EXPECT_EQ(w.height, 20);
  EXPECT_EQ(w.shape.size(), 7u);
}

TEST_F(HandleTest, OnlyARightPressOpensTheMenu) {
  ASSERT_FALSE(Start());
  // The wrong buttons come first, while the list of menus is still empty, so the single menu
  // counted at the end can only come from the right press.
  for (int button : {platform::kButtonLeft, platform::kButtonMiddle}) {
    ASSERT_FALSE(fake.Run([&] { fake.PressMouse(program->frmControl.hwnd, button); }));
  }
  EXPECT_TRUE(fake.MenusShown().empty());
  ASSERT_FALSE(fake.Run([&] { fake.PressMouse(program->frmControl.hwnd, platform::kButtonRight); }));
  EXPECT_EQ(fake.MenusShown().size(), 1u);
}

std::vector<std::string> Captions(const std::vector<platform::MenuEntry>& entries) {
  std::vector<std::string> out;
  // A checked entry gets a star, so one comparison covers caption, order and mark: a checked "1"
  // reads "1*".
  for (const auto& e : entries) out.push_back(e.caption + (e.checked ? "*" : ""));
  return out;
}

TEST_F(HandleTest, MenuTreeCaptionsAndMarksAfterStartUp) {
  // A second folder gives the favourites an unmarked entry beside the marked one.
  AddFolder("Wisp", {"0.gif"});
  ASSERT_FALSE(Start());
  ASSERT_FALSE(fake.Run([&] { fake.PressMouse(program->frmControl.hwnd, platform::kButtonRight); }));
  const auto& top = fake.MenusShown().at(0);
  using V = std::vector<std::string>;
  EXPECT_EQ(Captions(top), (V{"設定", "-", "お気に入り", "-", "バージョン情報", "-", "終了"}));
  // The caption "-" alone would not show that the entry is a real separator, so its kind is
  // checked too.
  EXPECT_EQ(top[1].kind, platform::MenuEntry::Kind::Separator);
  const auto& settings = top[0].children;
  EXPECT_EQ(Captions(settings), (V{"出現数", "出現位置", "動き", "動作速度"}));
  // Comparing whole lists also catches a second mark in a group, not just a missing one.
  EXPECT_EQ(Captions(settings[0].children), (V{"1*", "3", "5"}));
  EXPECT_EQ(Captions(settings[1].children), (V{"中央*", "乱数"}));
  EXPECT_EQ(Captions(settings[2].children), (V{"静止*", "直線", "浮遊", "跳ねる"}));
  EXPECT_EQ(Captions(settings[3].children), (V{"遅い", "普通*", "速い"}));
  EXPECT_EQ(Captions(top[2].children), (V{"Pip*", "Wisp"}));
}

TEST(MenuArrayTest, SelectOneItemLeavesExactlyTheChosenItemMarked) {
  MenuArray array("mMoving", {"a", "b", "c", "d"});
  // Two marks are set on purpose, one of them on the item about to be chosen: selecting 1 has to
  // clear 3 and keep 1.
  array(1).Checked = true;
  array(3).Checked = true;
  array.SelectOneItem(1);
  EXPECT_EQ(array.Marked(), 1);
  for (int i : {0, 2, 3}) EXPECT_FALSE(array(i).Checked);
  // Selecting the marked item again must leave it marked; it is no toggle.
  array.SelectOneItem(1);
  EXPECT_TRUE(array(1).Checked);
  // A menu built on its own, with no folders listed, already holds one entry with this caption.
  frmMenu menu;
  EXPECT_EQ(menu.mokiniiri.Count(), 1);
  EXPECT_EQ(menu.mokiniiri(0).Caption, "diza");
}

TEST(VersionDialogTest, LayoutCaptionsFontsAndButtons) {
  const platform::DialogModel model = VersionDialogModel();
  EXPECT_EQ(model.caption, "ﾊﾞｰｼﾞｮﾝ情報");
  EXPECT_EQ(model.clientWidth, 3945);
  EXPECT_EQ(model.clientHeight, 1140);
  EXPECT_FALSE(model.showInTaskbar);
  EXPECT_TRUE(model.fixedFrame);
  EXPECT_TRUE(model.closeButton);
  int defaults = 0;
  // Controls are recognised by name, so their order in the model does not matter.
  for (const auto& c : model.controls) {
    if (c.isDefault) ++defaults;
    if (c.name == "Label2(0)") {
      EXPECT_EQ(c.text, "WISPLET");
      EXPECT_EQ(c.font.face, "ＭＳ Ｐ明朝");
      EXPECT_EQ(c.font.points, 9.75);
      EXPECT_TRUE(c.font.bold);
      // Left, top, width and height are compared as one list, so a failure prints all four
      // together.
      EXPECT_EQ(std::vector<int>({c.left, c.top, c.width, c.height}), std::vector<int>({645, 150, 2385, 285}));
    } else if (c.name == "Label2(1)") {
      EXPECT_EQ(c.text, "Version 1.0.0");
      EXPECT_EQ(c.font.face, "Times New Roman");
    } else if (c.name == "Command1") {
      EXPECT_EQ(c.text, "OK");
      EXPECT_TRUE(c.isDefault);
      EXPECT_TRUE(c.closesDialog);
      // The button ends at 3075 + 795 = 3870, inside the client width of 3945.
      EXPECT_EQ(std::vector<int>({c.left, c.top, c.width, c.height}), std::vector<int>({3075, 120, 795, 345}));
    } else if (c.name == "Image1") {
      // The picture ends at 105 + 480 = 585, left of the title that starts at 645.
      EXPECT_EQ(std::vector<int>({c.left, c.top, c.width, c.height}), std::vector<int>({105, 195, 480, 480}));
    } else if (c.name == "Label1") {
      EXPECT_FALSE(c.text.empty());
      // The label's text must hold no line break of its own.
      EXPECT_EQ(c.text.find('\n'), std::string::npos);
    }
  }
  // Counted over all controls, so a second default button would fail here even under a name not
  // checked above.
  EXPECT_EQ(defaults, 1);
}

}  // namespace
}  // namespace wisplet::testing
