// File and folder names read as text: UTF-8 where they are, code page 932 where they came from
// Japanese Windows, and nothing where they are neither.
#include <gtest/gtest.h>

#include "platform/host/codepage.h"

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

TEST(Utf8CodePoints, RefusesWhatIsNotWellFormed) {
  EXPECT_EQ(host::Utf8CodePoints("aソ"), std::u32string(U"aソ"));
  EXPECT_EQ(host::Utf8CodePoints("\xF0\x9F\x98\x80"), std::u32string(U"\U0001F600"));
  for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE3\x81"})
    EXPECT_FALSE(host::Utf8CodePoints(bad)) << bad;
}

}  // namespace
}  // namespace wisplet::testing
