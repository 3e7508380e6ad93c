// The font files' pages let go after the texts: which mappings may go, that a face new to a text
// is ready before the text is laid out, that the captions' font file keeps nothing resident
// once a text is drawn, and that text drawn afterwards is unchanged.
#include <gtest/gtest.h>

#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "drawn_fixture.h"
#include "platform/drawn/font_pages.h"
#include "platform/drawn/text.h"

namespace wisplet::platform::drawn::testing {
namespace {

TEST(FontPages, OnlyPagesOfAReadOnlyPrivateFileMappingMayGo) {
  struct Case {
    const char* line;
    bool releasable;
  } cases[] = {
      {"7f00a000-7f00c000 r--p 00000000 fe:01 1234 /usr/share/fonts/a.ttf", true},
      {"7f00a000-7f00c000 r--p 00000000 fe:01 1234    /home/u/.fonts/My Font.otf", true},
      {"7f009000-7f00d000 r--p 00000000 fe:01 1234 /usr/share/fonts/a.ttf", true},
      // Written (a font mended in place), executable, shared, anonymous: kept.
      {"7f00a000-7f00c000 rw-p 00000000 fe:01 1234 /usr/share/fonts/a.ttf", false},
      {"7f00a000-7f00c000 r-xp 00000000 fe:01 1234 /usr/share/fonts/a.ttf", false},
      {"7f00a000-7f00c000 r--s 00000000 fe:01 1234 /usr/share/fonts/a.ttf", false},
      {"7f00a000-7f00c000 r--p 00000000 00:00 0 ", false},
      {"7f00a000-7f00c000 r--p 00000000 00:00 0 [heap]", false},
      // Only part of the range in the mapping.
      {"7f00a000-7f00b000 r--p 00000000 fe:01 1234 /usr/share/fonts/a.ttf", false},
      {"7f00b000-7f00c000 r--p 00001000 fe:01 1234 /usr/share/fonts/a.ttf", false},
      // Lines that do not parse.
      {"7f00zz00-7f00c000 r--p 00000000 fe:01 1234 /usr/share/fonts/a.ttf", false},
      {"7f00a000 r--p 00000000 fe:01 1234 /usr/share/fonts/a.ttf", false},
      {"7f00a000-7f00c000 r--p", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsReadOnlyFileMapping(c.line, 0x7f00a000ul, 0x7f00c000ul), c.releasable) << c.line;
  // A range split by a part made writable is not one mapping; the last line has no line end.
  const std::string maps =
      "7f001000-7f002000 r--p 00000000 fe:01 1 /usr/share/fonts/a.ttf\n"
      "7f002000-7f003000 rw-p 00001000 fe:01 1 /usr/share/fonts/a.ttf\n"
      "7f003000-7f004000 r--p 00002000 fe:01 1 /usr/share/fonts/a.ttf";
  EXPECT_FALSE(IsReadOnlyFileMapping(maps, 0x7f001000ul, 0x7f004000ul));
  EXPECT_TRUE(IsReadOnlyFileMapping(maps, 0x7f003000ul, 0x7f004000ul));
  EXPECT_FALSE(IsReadOnlyFileMapping(maps, 0x7f002000ul, 0x7f003000ul));
}

// The file fontconfig gives for the menu's captions, by its own path as the kernel names it.
std::string CaptionsFile() {
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif:lang=ja"));
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result = FcResultNoMatch;
  FcPattern* match = FcFontMatch(nullptr, pattern, &result);
  std::string path;
  FcChar8* file = nullptr;
  if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
    char* real = realpath(reinterpret_cast<const char*>(file), nullptr);
    if (real != nullptr) path = real;
    std::free(real);
  }
  if (match != nullptr) FcPatternDestroy(match);
  FcPatternDestroy(pattern);
  return path;
}

// Kilobytes resident in this process's read-only mappings of the file, and how many there are.
std::pair<long, int> Resident(const std::string& file) {
  std::ifstream smaps("/proc/self/smaps");
  std::string line;
  bool counted = false;
  long kb = 0;
  int mappings = 0;
  while (std::getline(smaps, line)) {
    std::istringstream fields(line);
    std::string first, perms, offset, dev, inode, path;
    fields >> first;
    if (first.find('-') != std::string::npos && (fields >> perms >> offset >> dev >> inode)) {
      std::getline(fields >> std::ws, path);
      counted = perms == "r--p" && path == file;
      mappings += counted ? 1 : 0;
    } else if (counted && first == "Rss:") {
      long value = 0;
      std::istringstream(line.substr(4)) >> value;
      kb += value;
    }
  }
  return {kb, mappings};
}

// In a process of its own, where no face is open yet: the captions' face as a text about to be
// laid out leaves it. Exits 0 where it is open, its hinter has read its reference glyphs and
// none of its file's pages are resident.
void FirstTextOfTheCaptionsFace() {
  Text text(96);
  PangoFontDescription* description = pango_font_description_from_string("sans-serif 9");
  PangoLayout* layout = pango_layout_new(text.Context());
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, "設定", -1);
  FontPages pages;
  pages.Before(layout);
  const auto [kb, mappings] = Resident(CaptionsFile());
  bool hinted = false;
  PangoFont* font = pango_context_load_font(text.Context(), description);
  if (font != nullptr && PANGO_IS_CAIRO_FONT(font)) {
    cairo_scaled_font_t* scaled = pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(font));
    if (FT_Face face = cairo_ft_scaled_font_lock_face(scaled); face != nullptr) {
      hinted = face->autohint.data != nullptr;
      cairo_ft_scaled_font_unlock_face(scaled);
    }
  }
  std::fprintf(stderr, "mappings %d, resident %ld kB, hinted %d\n", mappings, kb, hinted);
  std::_Exit(mappings > 0 && kb == 0 && hinted ? 0 : 1);
}

TEST(FontPages, AFaceNewToATextIsOpenedAndHintedWithItsPagesGoneBeforeTheTextIsLaidOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(FirstTextOfTheCaptionsFace(), ::testing::ExitedWithCode(0), "hinted 1");
}

TEST(FontPages, AfterATextIsDrawnTheFontFilesKeepNothingResidentAndLaterTextIsUnchanged) {
  Text text(96);
  Image first(200, 40), again(200, 40), fresh(200, 40);
  {
    Layout caption(text, MenuFont());
    caption.SetText("設定", true);
    Painter painter(first);
    caption.Draw(*painter, 0, 0, 0);
  }
  const std::string file = CaptionsFile();
  const auto [kb, mappings] = Resident(file);
  if (mappings == 0) GTEST_SKIP() << "the captions' font is not mapped from a file here";
  EXPECT_EQ(kb, 0);
  // New glyphs after the pages went, and the old ones from cairo's cache, as a text of its own
  // draws them.
  {
    Layout caption(text, MenuFont());
    caption.SetText("設定 終了 Aa", true);
    Painter painter(again);
    caption.Draw(*painter, 0, 0, 0);
  }
  Text own(96);
  {
    Layout caption(own, MenuFont());
    caption.SetText("設定 終了 Aa", true);
    Painter painter(fresh);
    caption.Draw(*painter, 0, 0, 0);
  }
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(again.Pixel(x, y), fresh.Pixel(x, y)) << x << "," << y;
  EXPECT_EQ(Resident(file).first, 0);
}

}  // namespace
}  // namespace wisplet::platform::drawn::testing
