// Code page 932 conversion of the settings files' text: Microsoft's table, and a failure for
// anything it cannot hold exactly, never a substitute character.
#include "platform/host/codepage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace wisplet::host {
namespace {

using namespace std::string_literals;

// One row of a conversion table. A nullopt in to means the whole text must be refused, which is
// different from the empty string that empty input converts to.
struct Conversion {
  const char* name;
  std::string from;
  std::optional<std::string> to;
};

// Both ED 40 and FA 5C decode to 纊, so decoding is not one to one and bytes need not survive a
// round trip. One bad byte refuses the whole text: "ab" followed by a lone 81 gives nullopt, not
// "ab".
TEST(Cp932ToUtf8, ConvertsWindowsCodePage932AndRefusesInvalidBytes) {
  const std::vector<Conversion> cases = {
      {"empty", "", ""},
      {"ASCII with NUL and backslash", "a\0\\~"s, "a\0\\~"s},
      {"kana and kanji", "\x92\xb5\x82\xcb\x82\xe9", "跳ねる"},
      {"half-width katakana", "\xb1\xdf", "ｱﾟ"},
      {"NEC special character", "\x87\x40", "①"},
      {"IBM extension", "\xfa\x5c", "纊"},
      {"NEC-selected IBM extension", "\xed\x40", "纊"},
      {"wave dash as Windows has it", "\x81\x60", "\uff5e"},
      {"lead byte at the end", "ab\x81", std::nullopt},
      {"lead byte before a non-trail byte", "\x81\x20", std::nullopt},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Cp932ToUtf8(c.from), c.to);
  }
#ifndef _WIN32
  // glibc's table leaves these single bytes undefined (Windows gives them U+0080 and
  // private-use characters).
  for (const char* undefined : {"\x80", "a\xa0", "\xfd", "\xff"}) {
    SCOPED_TRACE(undefined);
    EXPECT_EQ(Cp932ToUtf8(undefined), std::nullopt);
  }
#endif
}

// Where two codes exist for a character, the result must be a fixed one: 纊 becomes FA 5C, not ED
// 40. Look-alikes are refused because they would read back as something else: U+301C written as 81
// 60 would return as U+FF5E.
TEST(Utf8ToCp932, ConvertsExactlyOrFails) {
  const std::vector<Conversion> cases = {
      {"empty", "", ""},
      {"ASCII with NUL", "a\0b"s, "a\0b"s},
      {"kana and kanji", "跳ねる", "\x92\xb5\x82\xcb\x82\xe9"},
      {"half-width katakana", "ｱ", "\xb1"},
      {"duplicate code: the IBM one", "纊", "\xfa\x5c"},
      {"fullwidth tilde", "\uff5e", "\x81\x60"},
      {"wave dash has only a look-alike", "\u301c", std::nullopt},
      {"em dash has only a look-alike", "\u2014", std::nullopt},
      {"yen sign has only a look-alike", "¥", std::nullopt},
      {"emoji", "😀", std::nullopt},
      {"Hangul", "한", std::nullopt},
      {"invalid UTF-8", "a\xff", std::nullopt},
      {"cut sequence", "\xe8\xb7", std::nullopt},
      {"surrogate", "\xed\xa0\x80", std::nullopt},
  };
  for (const Conversion& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToCp932(c.from), c.to);
  }
}

// Each line is 8 bytes in code page 932 (2 + 1 + 1 + 2 + 2), so 1.6 MB grows to 2.4 MB in UTF-8. A
// result buffer sized after the input would be too small.
TEST(Cp932Conversion, LargeTextConvertsBothWays) {
  std::string sjis;
  for (int i = 0; i < 200000; ++i) sjis += "\x92\xb5\xb1 \x87\x40\r\n";  // 跳ｱ ①
  auto utf8 = Cp932ToUtf8(sjis);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(utf8->size(), 200000u * 12);  // 3 + 3 + 1 + 3 + 2 bytes a line
  // The characters used here each convert back to the code they came from, so the bytes must match
  // exactly.
  EXPECT_TRUE(Utf8ToCp932(*utf8) == sjis);
}

}  // namespace
}  // namespace wisplet::host
