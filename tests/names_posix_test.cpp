// File and folder names read as text: UTF-8 where they are, code page 932 where they came from
// Japanese Windows, and nothing (or, for a folder's caption, replacement characters) where they
// are neither; character folders listed in the order of their captions.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/host/codepage.h"
#include "platform/host/folder_caption.h"
#include "platform/host/host.h"

namespace wisplet::testing {
namespace {

TEST(NameToUtf8, ReadsUtf8ThenCodePage932) {
  struct Case {
    std::string name;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"Pip", "Pip"},
      {"ねこ", "ねこ"},
      {"\x83\x5C\x95\x5C\x94\x5C", "ソ表能"},  // second bytes 0x5C stay inside their characters
      {"\xB1\xB2", "ｱｲ"},                       // half-width katakana
      {"\x87\x40", "①"},                        // an NEC extension
      {"\xFF", std::nullopt},
      {"\x83", std::nullopt},  // a lead byte without its second byte
  };
  for (const Case& c : cases) EXPECT_EQ(host::NameToUtf8(c.name), c.text) << c.name;
}

TEST(FolderCaption, IsTextForEveryName) {
  struct Case {
    const char* why;
    std::string name;
    std::string caption;
  };
  const Case cases[] = {
      {"UTF-8 stays", "ねこ", "ねこ"},
      {"code page 932 with 0x5C second bytes", "\x83\x5C\x95\x5C", "ソ表"},
      {"two codes of one character", "\xED\x40", "纊"},
      {"the other code of it", "\xFA\x5C", "纊"},
      {"a lone byte", "\x80", "\uFFFD"},
      {"as many replaced either way: UTF-8's reading", "caf\xE9", "caf\uFFFD"},
      {"fewer replaced as code page 932", "\x83\x5C\xFF", "ソ\uFFFD"},
      {"fewer replaced as UTF-8", "ねこ\xFF", "ねこ\uFFFD"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string caption = host::FolderCaption(c.name);
    EXPECT_EQ(caption, c.caption);
    EXPECT_TRUE(host::Utf8CodePoints(caption));
  }
}

TEST(FolderOrder, ComparesTheCaptionsAndNamesOfOneCaptionByTheirBytes) {
  // By their bytes a code page 932 name would come after every UTF-8 one (its bytes are no
  // UTF-8); by its caption ソ (U+30BD) comes before タ (U+30BF), and ａ (U+FF41) upper-cased
  // before Ｂ (U+FF22).
  const std::vector<std::string> expected = {"Pip", "\x83\x5C", "タ", "\xED\x40", "\xFA\x5C",
                                             "\x82\x81", "Ｂ"};
  std::vector<std::string> names = expected;
  std::reverse(names.begin(), names.end());
  host::SortFolderNames(names);
  EXPECT_EQ(names, expected);
}

TEST(Utf8CodePoints, RefusesWhatIsNotWellFormed) {
  EXPECT_EQ(host::Utf8CodePoints("aソ"), std::u32string(U"aソ"));
  EXPECT_EQ(host::Utf8CodePoints("\xF0\x9F\x98\x80"), std::u32string(U"\U0001F600"));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x81"})
    EXPECT_FALSE(host::Utf8CodePoints(bad)) << bad;
}

}  // namespace
}  // namespace wisplet::testing
