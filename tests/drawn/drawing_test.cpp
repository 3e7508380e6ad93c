// The drawn pictures themselves, where a fault would show: marks, arrows, highlight and text
// in the menu's rows, sizes that follow the DPI, and the version dialog laid out as its model
// says.
#include <gtest/gtest.h>

#include <cmath>

#include "drawn_fixture.h"
#include "platform/drawn/dialog_view.h"
#include "platform/drawn/title_strip.h"
#include "ui/version_dialog.h"

namespace wisplet::platform::drawn::testing {
namespace {

constexpr int kSetting = 0, kFavourites = 2, kVersion = 4;

// Pixels in the rectangle darker than the menu's light greys: ink of text, marks, arrows.
int Ink(const Image& image, const ScreenRect& r) {
  int count = 0;
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) {
      const std::uint32_t p = image.Pixel(x, y);
      const int luma = static_cast<int>(((p >> 16) & 0xff) * 3 + ((p >> 8) & 0xff) * 6 + (p & 0xff)) / 10;
      if (luma < 128) ++count;
    }
  }
  return count;
}

bool SamePixels(const Image& a, const Image& b, const ScreenRect& r) {
  for (int y = r.y; y < r.Bottom(); ++y) {
    for (int x = r.x; x < r.Right(); ++x) {
      if (a.Pixel(x, y) != b.Pixel(x, y)) return false;
    }
  }
  return true;
}

// A copy of a pane's picture as it stands now.
Image Snapshot(const Image& from) {
  Image copy(from.Width(), from.Height());
  Painter painter(copy);
  cairo_set_source_surface(*painter, from.Surface(), 0, 0);
  cairo_paint(*painter);
  return copy;
}

ScreenRect Columns(const ScreenRect& row, int from, int to) {
  return {row.x + from, row.y, to - from, row.height};
}

class MenuDrawingTest : public ::testing::Test {
 protected:
  Text text{96};
  TestClock clock;
  ScreenRect work{0, 0, 1280, 1000};
};

TEST_F(MenuDrawingTest, RowsShowTheirMarksArrowsAndText) {
  Menu menu(ProgramEntries(3), text, clock, work, 10, 10);
  menu.KeyPress(Key::Down);
  menu.KeyPress(Key::Down);
  menu.KeyPress(Key::Right);  // the favourites: "Folder 0" checked, the others not
  const std::vector<PaneView> panes = menu.Panes();
  const Image& top = *panes[0].picture;
  const Image& favourites = *panes[1].picture;
  const int gutter = text.Px(28);
  const ScreenRect checked = menu.RowPlace(panes[1].id, 0);
  const ScreenRect unchecked = menu.RowPlace(panes[1].id, 1);
  EXPECT_GT(Ink(favourites, Columns(checked, 0, gutter)), 10);
  EXPECT_EQ(Ink(favourites, Columns(unchecked, 0, gutter)), 0);
  // Captions have ink; a submenu row has an arrow at its right end, a command row none.
  EXPECT_GT(Ink(favourites, Columns(unchecked, gutter, unchecked.width / 2)), 20);
  const ScreenRect submenu = menu.RowPlace(panes[0].id, kFavourites);
  const ScreenRect command = menu.RowPlace(panes[0].id, kVersion);
  const int arrowFrom = submenu.width - text.Px(24);
  EXPECT_GT(Ink(top, Columns(submenu, arrowFrom, submenu.width)), 5);
  EXPECT_EQ(Ink(top, Columns(command, arrowFrom, command.width)), 0);
  EXPECT_GT(Ink(top, Columns(command, gutter, command.width / 2)), 20);
  // A separator is a line, with no ink of text.
  const ScreenRect separator = menu.RowPlace(panes[0].id, 1);
  EXPECT_EQ(Ink(top, separator), 0);
  EXPECT_NE(top.Pixel(separator.width / 2, separator.y + separator.height / 2),
            top.Pixel(separator.width / 2, separator.y));
  // The one-pixel border around the light inside.
  EXPECT_NE(top.Pixel(0, top.Height() / 2), top.Pixel(3, top.Height() / 2));
  EXPECT_EQ(top.Pixel(0, top.Height() / 2), top.Pixel(top.Width() - 1, top.Height() / 2));
}

TEST_F(MenuDrawingTest, TheHighlightRedrawsTheHoveredRowAndNoOther) {
  Menu menu(ProgramEntries(3), text, clock, work, 10, 10);
  const int id = menu.TakeUpdate().opened.at(0);
  const Image before = Snapshot(*menu.Panes()[0].picture);
  const ScreenRect row = menu.RowPlace(id, kVersion);
  menu.Motion(id, row.x + 20, row.y + row.height / 2);
  EXPECT_EQ(menu.TakeUpdate().redrawn, std::vector<int>{id});
  const Image& after = *menu.Panes()[0].picture;
  EXPECT_FALSE(SamePixels(before, after, row));
  EXPECT_TRUE(SamePixels(before, after, menu.RowPlace(id, kSetting)));
  EXPECT_TRUE(SamePixels(before, after, menu.RowPlace(id, 6)));
}

TEST_F(MenuDrawingTest, LongPanesShowScrollArrowsThatGreyAtTheEnd) {
  Menu menu(ProgramEntries(500), text, clock, work, 10, 10);
  for (Key key : {Key::Down, Key::Down, Key::Right}) menu.KeyPress(key);
  const PaneView pane = menu.Panes()[1];
  const int strip = text.Px(18);
  const ScreenRect up{0, 0, pane.place.width, strip + text.Px(5)};
  const ScreenRect down{0, pane.place.height - strip - text.Px(5), pane.place.width,
                        strip + text.Px(5)};
  EXPECT_EQ(Ink(*pane.picture, up), 0);   // at the top: the up arrow is grey
  EXPECT_GT(Ink(*pane.picture, down), 5);
  menu.KeyPress(Key::End);
  const PaneView end = menu.Panes()[1];
  EXPECT_GT(Ink(*end.picture, up), 5);
  EXPECT_EQ(Ink(*end.picture, down), 0);
}

// Folder names are whatever the disk holds: bytes that are no UTF-8, line breaks, names far
// wider than the screen. Each stays one row of the usual height, inside the work area.
TEST_F(MenuDrawingTest, StrangeCaptionsStayOneRowInsideTheScreen) {
  std::vector<MenuEntry> entries(3);
  entries[0].caption = "\xff\xfe\x81 not UTF-8";
  entries[1].caption = "two\nlines";
  entries[2].caption = std::string(2000, 'W');
  const ScreenRect narrow{0, 0, 400, 300};
  Menu menu(entries, text, clock, narrow, 10, 10);
  const PaneView pane = menu.Panes().at(0);
  EXPECT_TRUE(narrow.Contains(pane.place));
  const ScreenRect first = menu.RowPlace(pane.id, 0);
  for (int row = 0; row < 3; ++row) {
    const ScreenRect place = menu.RowPlace(pane.id, row);
    EXPECT_EQ(place.height, first.height);
    EXPECT_GT(Ink(*pane.picture, place), 20) << row;
  }
}

// A long favourites list is as wide as its widest caption, wherever that stands in the list,
// just as a short list is.
TEST_F(MenuDrawingTest, ALongListIsAsWideAsItsWidestCaption) {
  const auto widthOf = [this](int count, int wideAt) {
    std::vector<MenuEntry> entries(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
      entries[static_cast<std::size_t>(i)].caption = "Folder " + std::to_string(i);
    if (wideAt >= 0)
      entries[static_cast<std::size_t>(wideAt)].caption = "とても長い名前のキャラクターフォルダ";
    Menu menu(entries, text, clock, work, 0, 0);
    return menu.Panes().at(0).place.width;
  };
  const int shortList = widthOf(20, 7);
  EXPECT_EQ(widthOf(5000, 4321), shortList);
  EXPECT_EQ(widthOf(5000, 0), shortList);
  EXPECT_LT(widthOf(5000, -1), shortList);
}

TEST(DrawnSizes, FollowTheDpi) {
  TestClock clock;
  const ScreenRect work{0, 0, 4000, 4000};
  Text at96(96), at192(192);
  Menu small(ProgramEntries(3), at96, clock, work, 0, 0);
  Menu large(ProgramEntries(3), at192, clock, work, 0, 0);
  const ScreenRect a = small.Panes()[0].place, b = large.Panes()[0].place;
  EXPECT_NEAR(b.width, 2.0 * a.width, 0.12 * a.width);
  EXPECT_NEAR(b.height, 2.0 * a.height, 0.12 * a.height);
  // Text drawn at the real DPI: twice as many rows of ink in a caption, not a scaled copy.
  const auto inkRows = [](Menu& menu, int row) {
    const PaneView pane = menu.Panes()[0];
    const ScreenRect r = menu.RowPlace(pane.id, row);
    int rows = 0;
    for (int y = r.y; y < r.Bottom(); ++y) rows += Ink(*pane.picture, {r.x, y, r.width, 1}) > 0;
    return rows;
  };
  const int smallRows = inkRows(small, 6), largeRows = inkRows(large, 6);
  EXPECT_GT(smallRows, 6);
  EXPECT_NEAR(largeRows, 2.0 * smallRows, 0.25 * smallRows);
}

class DialogDrawingTest : public ::testing::TestWithParam<double> {};

TEST_P(DialogDrawingTest, TheVersionDialogStandsWhereItsModelSays) {
  const double dpi = GetParam();
  Text text(dpi);
  const DialogModel model = VersionDialogModel();
  DialogView dialog(LayOutDialog(model, text), text);
  const auto px = [dpi](int twips) { return static_cast<int>(std::nearbyint(twips * dpi / 1440)); };
  EXPECT_EQ(dialog.Width(), px(model.clientWidth));
  EXPECT_EQ(dialog.Height(), px(model.clientHeight));
  const Image& picture = dialog.Picture();
  EXPECT_EQ(picture.Width(), dialog.Width());
  ASSERT_EQ(dialog.Layout().parts.size(), model.controls.size());
  for (std::size_t i = 0; i < model.controls.size(); ++i) {
    const DialogControl& control = model.controls[i];
    const DialogPart& part = dialog.Layout().parts[i];
    SCOPED_TRACE(control.name);
    EXPECT_EQ(part.name, control.name);
    EXPECT_EQ(part.place, (ScreenRect{px(control.left), px(control.top), px(control.width),
                                      px(control.height)}));
    const ScreenRect inside{part.place.x, part.place.y, std::min(part.place.width, dialog.Width() - part.place.x),
                            part.place.height};
    if (control.kind == DialogControl::Kind::Label || control.kind == DialogControl::Kind::Button) {
      EXPECT_GT(Ink(picture, inside), 10);  // its text is there, inside its place
    }
  }
  // The face around the controls, the icon's pixels at its place, grown by whole blocks as
  // far as its place holds them, and whole: its right column is drawn.
  const std::uint32_t face = picture.Pixel(1, 1);
  EXPECT_EQ(face & 0xFFFFFF, 0xF0F0F0u);
  const DialogPart& icon = dialog.Layout().parts[0];
  const int block = std::min<int>(std::lround(dpi / 96), icon.place.width / 32);
  ASSERT_GE(block, 1);
  int iconPixels = 0;
  for (int y = 0; y < 32 * block; ++y)
    for (int x = 0; x < 32 * block; ++x)
      iconPixels += picture.Pixel(icon.place.x + x, icon.place.y + y) != face;
  EXPECT_GT(iconPixels, 300 * block * block);
  EXPECT_NE(picture.Pixel(icon.place.x + 29 * block, icon.place.y + 14 * block), face);
  EXPECT_EQ(picture.Pixel(icon.place.x + 32 * block + 1, icon.place.y + 16), face);
  // The separator: white above, the dark line below it, across the whole width.
  const int white = px(870), dark = px(885);
  for (int x : {0, dialog.Width() / 2, dialog.Width() - 1}) {
    EXPECT_EQ(picture.Pixel(x, white) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(picture.Pixel(x, dark) & 0xFFFFFF, 0x000000u);
  }
}

INSTANTIATE_TEST_SUITE_P(AtThreeDpis, DialogDrawingTest, ::testing::Values(96.0, 144.0, 192.0));

TEST(DrawnDialog, FocusAndPressedStateShowOnTheButton) {
  Text text(96);
  DialogView dialog(LayOutDialog(VersionDialogModel(), text), text);
  const ScreenRect ok = dialog.Layout().parts[3].place;
  const Image focused = Snapshot(dialog.Picture());
  EXPECT_TRUE(dialog.KeyPress(Key::Space));
  const Image pressed = Snapshot(dialog.Picture());
  EXPECT_FALSE(SamePixels(focused, pressed, ok));
  dialog.SetActive(false);
  EXPECT_FALSE(SamePixels(focused, dialog.Picture(), ok));  // no focus ring without the keyboard
  EXPECT_TRUE(SamePixels(focused, dialog.Picture(), {0, 0, ok.x, dialog.Height()}));
}

TEST(DrawnMessageBox, ShowsTheTextTheErrorIconWhereItHasOneAndOk) {
  Text text(96);
  const std::string message = "対象となるフォルダが存在しません。";
  DialogView error(LayOutMessageBox(message, MessageIcon::Error, text), text);
  DialogView plain(LayOutMessageBox(message, MessageIcon::None, text), text);
  const auto reds = [](DialogView& box) {
    int count = 0;
    const Image& p = box.Picture();
    for (int y = 0; y < p.Height(); ++y)
      for (int x = 0; x < p.Width(); ++x) {
        const std::uint32_t c = p.Pixel(x, y);
        count += ((c >> 16) & 0xff) > 180 && ((c >> 8) & 0xff) < 110;
      }
    return count;
  };
  EXPECT_GT(reds(error), 300);
  EXPECT_EQ(reds(plain), 0);
  EXPECT_GT(error.Width(), plain.Width());
  for (DialogView* box : {&error, &plain}) {
    const ScreenRect whole{0, 0, box->Width(), box->Height()};
    for (const DialogPart& part : box->Layout().parts) {
      EXPECT_TRUE(whole.Contains(part.place)) << part.name;
      if (part.kind != DialogPart::Kind::Image) {
        EXPECT_GT(Ink(box->Picture(), part.place), 10);
      }
    }
  }
  // A long message wraps: the box grows downwards, not off the screen sideways.
  std::string longMessage;
  for (int i = 0; i < 40; ++i) longMessage += "フォルダが存在しません。";
  DialogView tall(LayOutMessageBox(longMessage, MessageIcon::Error, text), text);
  EXPECT_LT(tall.Width(), 2 * error.Width());
  EXPECT_GT(tall.Height(), 2 * error.Height());
}

TEST(DrawnTitleStrip, ItsCloseButtonClosesOnAReleaseOnItAndTheRestMoves) {
  Text text(96);
  TitleStrip strip("ﾊﾞｰｼﾞｮﾝ情報", 300, text);
  const ScreenRect close = strip.CloseButton();
  const int cx = close.x + close.width / 2, cy = close.y + close.height / 2;
  EXPECT_GT(Ink(strip.Picture(), {0, 0, close.x, strip.Height()}), 20);  // the title
  const Image idle = Snapshot(strip.Picture());
  EXPECT_EQ(strip.Motion(cx, cy), TitleStrip::Action::Redraw);
  EXPECT_FALSE(SamePixels(idle, strip.Picture(), close));
  EXPECT_EQ(strip.Press(kButtonLeft, 20, cy), TitleStrip::Action::StartMove);
  EXPECT_EQ(strip.Press(kButtonRight, cx, cy), TitleStrip::Action::None);
  EXPECT_EQ(strip.Press(kButtonLeft, cx, cy), TitleStrip::Action::Redraw);
  EXPECT_EQ(strip.Release(kButtonLeft, 20, cy), TitleStrip::Action::Redraw);  // let go off it
  strip.Press(kButtonLeft, cx, cy);
  EXPECT_EQ(strip.Release(kButtonLeft, cx, cy), TitleStrip::Action::Close);
}

}  // namespace
}  // namespace wisplet::platform::drawn::testing
