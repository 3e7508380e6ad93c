// The order of the character folders: upper-cased UTF-16 units compared as numbers, alike on
// every system.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/folder_order.h"
#include "platform/host/host.h"

namespace wisplet::host {
namespace {

TEST(FolderOrder, NamesCompareUpperCasedUnitByUnit) {
  struct Case {
    const char* why;
    std::string before, after;
  };
  const std::vector<Case> cases = {
      {"an underscore comes after every letter", "Pip", "_old"},
      {"letters without regard to case", "alpha", "Beta"},
      {"the same letters without regard to case", "abc", "ABD"},
      {"a name before its longer forms", "Pip", "pip2"},
      {"digits before letters", "9lives", "alpha"},
      {"full-width letters are upper-cased too", "\xEF\xBD\x81", "\xEF\xBC\xA2"},  // ａ, Ｂ
      {"accented letters are upper-cased too", "\xC3\xA9t\xC3\xA9", "\xC3\x89Z"},  // été, ÉZ
      {"kana by their code", "\xE3\x81\x82", "\xE3\x82\xA2"},                       // あ, ア
      // UTF-16 order, not code point order: the surrogates of 😀 come before ｱ (U+FF71).
      {"a character beyond the BMP by its surrogates", "\xF0\x9F\x98\x80", "\xEF\xBD\xB1"},
      {"names alike upper-cased keep their byte order", "PIP", "pip"},
      {"an invalid byte has a place of its own", "a", "a\xFF"},
      {"invalid bytes among themselves", "\x80", "\xFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_TRUE(FolderNameBefore(c.before, c.after));
    EXPECT_FALSE(FolderNameBefore(c.after, c.before));
    EXPECT_FALSE(FolderNameBefore(c.before, c.before));
  }
}

TEST(FolderOrder, SortingGivesOneOrderWhateverTheOrderFound) {
  const std::vector<std::string> expected = {"1st", "alpha", "Beta", "Pip", "pip", "Zed",
                                             "_old", "\xE3\x81\x82"};
  std::vector<std::string> names = expected;
  std::reverse(names.begin(), names.end());
  std::rotate(names.begin(), names.begin() + 3, names.end());
  SortFolderNames(names);
  EXPECT_EQ(names, expected);
}

}  // namespace
}  // namespace wisplet::host
