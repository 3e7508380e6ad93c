// The settings files' INI rules on text in memory: how values are found and read, how a write
// changes one line and keeps every other byte, and how the file's encoding is kept.
#include "core/ini_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace wisplet {
namespace {

using namespace std::string_literals;

// Code page 932 bytes of the words the tests use, spelled out so that the expected files do
// not depend on the converter under test.
const std::string kHaneruSjis = "\x92\xb5\x82\xcb\x82\xe9";  // 跳ねる
const std::string kKanjiSjis = "\x8a\xbf\x8e\x9a";           // 漢字
// Differs from ヂ below only in the trail byte, 41 against 61. Folding case byte by byte would take
// the two names for the same one.
const std::string kA_Sjis = "\x83\x41";                      // ア (trail byte "A")
const std::string kDi_Sjis = "\x83\x61";                     // ヂ (trail byte "a")
// The trail byte 5D is also "]", so a search by bytes would see a header's end in the middle of
// this character.
const std::string kZo_Sjis = "\x83\x5d";                     // ゾ (trail byte "]")

// Encodes text as UTF-16 behind a byte-order mark: "[" becomes 5B 00, or 00 5B when big-endian.
// Code units are copied one by one without pairing surrogates, which lets the tests build files
// with a lone surrogate.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
  for (char16_t u : text) {
    char hi = char(u >> 8), lo = char(u & 0xFF);
    // Both bytes go in as a string of length two, so the zero byte of an ASCII character is kept;
    // appended as a C string it would end the text.
    out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
  }
  return out;
}

// One lookup: file holds raw bytes in any of the encodings, while the names asked for and the
// expected value are UTF-8. An empty expected value stands for a missing section, a missing key
// and an empty value alike, since the read does not tell them apart.
struct ReadCase {
  const char* name;
  std::string file;
  std::string section;
  std::string key;
  std::string expected;
};

// The first section of a name and the first matching key in it decide, even when they give
// nothing: a bare "Count" line hides a "Count=3" after it, and "More" in a second [Char] is not
// found. Blanks are trimmed before one pair of equal quotes is removed, so blanks inside the
// quotes stay. Broken bytes on other lines do no harm, but a value that cannot be decoded reads as
// empty.
TEST(IniReadText, FollowsTheProfileFunctionsLineRules) {
  const std::vector<ReadCase> cases = {
      {"empty file", "", "Char", "Count", ""},
      {"missing section", "[Move]\r\nMode=x\r\n", "Char", "Count", ""},
      {"missing key", "[Char]\r\nOther=1\r\n", "Char", "Count", ""},
      {"plain CRLF", "[Char]\r\nCount=3\r\n", "Char", "Count", "3"},
      {"plain LF", "[Char]\nCount=3\n", "Char", "Count", "3"},
      {"CR only", "[Char]\rCount=3\r", "Char", "Count", "3"},
      {"last line without line end", "[Char]\r\nCount=3", "Char", "Count", "3"},
      {"case of names ignored", "[cHAR]\r\ncOUNT=3\r\n", "Char", "Count", "3"},
      {"case of value kept", "[Char]\r\nCount=aBc\r\n", "Char", "Count", "aBc"},
      {"names and value trimmed", " \t[ Char ]\t \r\n\t Count \t= \t3 x\t \r\n", "Char", "Count",
       "3 x"},
      {"asked names trimmed", "[Char]\r\nCount=3\r\n", "  Char ", "\tCount ", "3"},
      {"header runs to last ]", "[a]b]\r\nk=1\r\n", "a]b", "k", "1"},
      {"text after ] ignored", "[Char] ; note\r\nCount=3\r\n", "Char", "Count", "3"},
      {"header without ] opens nothing", "[Char]\r\n[Move\r\nCount=3\r\n", "Char", "Count", "3"},
      {"quotes removed", "[Char]\r\nCount = \"3\"\r\n", "Char", "Count", "3"},
      {"only one pair of quotes", "[Char]\r\nCount=\"\"3\"\"\r\n", "Char", "Count", "\"3\""},
      {"spaces inside quotes kept", "[Char]\r\nCount=\" 3 \"\r\n", "Char", "Count", " 3 "},
      {"lone quote kept", "[Char]\r\nCount=\"3\r\n", "Char", "Count", "\"3"},
      {"single quotes removed", "[Char]\r\nCount='3'\r\n", "Char", "Count", "3"},
      {"only one pair of single quotes", "[Char]\r\nCount=''3''\r\n", "Char", "Count", "'3'"},
      {"lone single quote kept", "[Char]\r\nCount=3'\r\n", "Char", "Count", "3'"},
      {"a lone quote alone kept", "[Char]\r\nCount='\r\n", "Char", "Count", "'"},
      {"quotes of two kinds kept", "[Char]\r\nCount='3\"\r\n", "Char", "Count", "'3\""},
      {"single quotes in code page 932", "[Move]\r\nMode='" + kHaneruSjis + "'\r\n", "Move",
       "Mode", "跳ねる"},
      {"semicolon is part of a value", "[Char]\r\nCount=3 ; three\r\n", "Char", "Count",
       "3 ; three"},
      {"second = is part of a value", "[Char]\r\nCount=a=b\r\n", "Char", "Count", "a=b"},
      {"empty value", "[Char]\r\nCount=\r\n", "Char", "Count", ""},
      {"line without = is an empty key", "[Char]\r\nCount\r\nCount=3\r\n", "Char", "Count", ""},
      {"comment never matches", "[Char]\r\n;Count=3\r\n", "Char", "Count", ""},
      {"indented comment never matches", "[Char]\r\n  ;Count=3\r\n", "Char", "Count", ""},
      {"comment does not end the section", "[Char]\r\n;note\r\n\r\nCount=3\r\n", "Char", "Count",
       "3"},
      {"key before any section", "Count=3\r\n[Char]\r\n", "Char", "Count", ""},
      {"first section counts", "[Char]\r\nCount=1\r\n[Char]\r\nCount=3\r\nMore=5\r\n", "Char",
       "More", ""},
      {"first key counts", "[Char]\r\nCount=1\r\ncount=3\r\n", "Char", "Count", "1"},
      {"key of the next section not taken", "[Char]\r\n[Move]\r\nCount=3\r\n", "Char", "Count",
       ""},
      {"NUL ends the value", "[Char]\r\nCount=ab\0cd\r\n"s, "Char", "Count", "ab"},
      {"invalid bytes elsewhere", "\x80\xff\xfe\r\n[Char]\r\n\x81\r\nCount=3\r\n", "Char",
       "Count", "3"},
      {"invalid code page 932 value", "[Char]\r\nCount=a\x81 b\r\nNext=1\r\n", "Char", "Count",
       ""},
      {"Japanese in code page 932", "[Move]\r\nMode=" + kHaneruSjis + "\r\n", "Move", "Mode",
       "跳ねる"},
      {"Japanese section and key", "[" + kKanjiSjis + "]\r\n" + kKanjiSjis + "=1\r\n", "漢字",
       "漢字", "1"},
      {"trail byte letter not folded",
       "[" + kDi_Sjis + "]\r\nK=wrong\r\n[" + kA_Sjis + "]\r\nK=right\r\n", "ア", "K", "right"},
      {"trail byte ] is no bracket", "[Char]\r\n[" + kZo_Sjis + "\r\nCount=3\r\n", "Char",
       "Count", "3"},
      {"trail byte ] in a section name", "[" + kZo_Sjis + "]\r\nCount=3\r\n", "ゾ", "Count", "3"},
      {"two-byte UTF-8 look-alike is code page 932", "[Char]\r\nName=\xc3\xa9\r\n", "Char", "Name",
       "ﾃｩ"},
      {"unmarked UTF-8 with kanji", "[Move]\r\nMode=跳ねる\r\n", "Move", "Mode", "跳ねる"},
      {"UTF-8 with mark", "\xEF\xBB\xBF[Move]\r\nMode=跳ねる\r\n", "Move", "Mode", "跳ねる"},
      {"UTF-8 mark, first line a section", "\xEF\xBB\xBF[Char]\r\nCount=3", "Char", "Count", "3"},
      {"UTF-16 LE", Utf16(u"[Move]\r\nMode=跳ねる\r\n", false), "Move", "Mode", "跳ねる"},
      {"UTF-16 BE", Utf16(u"[Move]\nMode=😀\n", true), "Move", "Mode", "😀"},
      {"UTF-16 lone surrogate value", Utf16(u"[A]\r\nK=\xD800x\r\nL=1\r\n", false), "A", "L", "1"},
      {"name code page 932 cannot hold", "[Char]\r\nCount=3\r\n", "한", "Count", ""},
      {"invalid UTF-8 name asked", "[Char]\r\nCount=3\r\n", "Char\xff", "Count", ""},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IniReadText(c.file, c.section, c.key), c.expected);
  }
}

// The limit counts bytes as stored in the file, not characters or bytes of the UTF-8 result. 509
// bytes plus a two-byte kanji make 511, so the kanji goes and 509 remain; 508 plus a three-byte
// sequence behaves the same way. In UTF-16, 254 units take 508 bytes: a four-byte surrogate pair
// no longer fits, but one more "x" reaches exactly 510.
TEST(IniReadText, CutsLongValuesTo510BytesWithoutSplittingACharacter) {
  const std::string x509(509, 'x'), x508(508, 'x');
  // These are 16-bit units, so the 254 of them take 508 bytes in the file.
  const std::u16string x254(254, u'x');
  const std::vector<ReadCase> cases = {
      {"ASCII", "[A]\r\nK=" + std::string(600, 'y') + "\r\n", "A", "K", std::string(510, 'y')},
      {"exactly 510", "[A]\r\nK=" + std::string(510, 'y') + "\r\n", "A", "K",
       std::string(510, 'y')},
      {"code page 932 pair at the cut", "[A]\r\nK=" + x509 + kKanjiSjis + "\r\n", "A", "K", x509},
      {"UTF-8 sequence at the cut", "\xEF\xBB\xBF[A]\r\nK=" + x508 + "漢字\r\n", "A", "K", x508},
      {"UTF-16 pair at the cut", Utf16(u"[A]\r\nK=" + x254 + u"😀\r\n", false), "A", "K",
       std::string(254, 'x')},
      {"UTF-16 fits", Utf16(u"[A]\r\nK=" + x254 + u"x\r\n", false), "A", "K",
       std::string(255, 'x')},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IniReadText(c.file, c.section, c.key), c.expected);
  }
}

// A mark decides alone, even when the bytes after it are broken. Without one, the text counts as
// UTF-8 only if all of it is valid and it has a sequence of three bytes or more. Two-byte
// sequences prove nothing, because C3 A9 is also two half-width katakana in code page 932.
TEST(DetectIniEncoding, MarksFirstThenLongUtf8SequencesElseCodePage932) {
  EXPECT_EQ(DetectIniEncoding(""), IniEncoding::Cp932);
  EXPECT_EQ(DetectIniEncoding("[A]\r\nK=1\r\n"), IniEncoding::Cp932);
  EXPECT_EQ(DetectIniEncoding("K=" + kHaneruSjis), IniEncoding::Cp932);
  EXPECT_EQ(DetectIniEncoding("K=\xc3\xa9"), IniEncoding::Cp932);       // two-byte only
  EXPECT_EQ(DetectIniEncoding("K=跳\xff"), IniEncoding::Cp932);         // not valid UTF-8
  EXPECT_EQ(DetectIniEncoding("K=\xed\xa0\x80"), IniEncoding::Cp932);   // surrogate
  EXPECT_EQ(DetectIniEncoding("K=跳"), IniEncoding::Utf8);
  EXPECT_EQ(DetectIniEncoding("\xEF\xBB\xBFK=\xff"), IniEncoding::Utf8Bom);
  EXPECT_EQ(DetectIniEncoding("\xFF\xFE"), IniEncoding::Utf16Le);
  EXPECT_EQ(DetectIniEncoding("\xFE\xFF"), IniEncoding::Utf16Be);
}

// One write: before and after are the file's raw bytes, while section, key and value are UTF-8. A
// failed write is nullopt, so it cannot be mistaken for a file that became empty.
struct WriteCase {
  const char* name;
  std::string before;
  std::string section;
  std::string key;
  std::string value;
  std::optional<std::string> after;  // nullopt: the write fails
};

// A replaced line keeps its name, the spacing before its value and its own line end, but loses old
// quotes and trailing blanks. If the new value starts with blanks, they take the place of the old
// ones, so repeated writes do not grow the line. A new key goes behind the section's last key,
// which leaves a comment above the next header with that header. Added lines end in CR LF even in
// an LF file, and an unfinished last line is ended first.
TEST(IniWriteText, ChangesOneLineAndKeepsEveryOtherByte) {
  // The s suffix keeps the bytes behind the NUL; a plain literal would stop there and the text
  // would lose its line end.
  const std::string junk = "junk \x80\xff\x00 line\r\n"s;
  // The file keeps its encoding while that can hold the value. If code page 932 cannot, the whole
  // file becomes UTF-8 with a mark, and the write fails if an existing line cannot be converted. A
  // mark is also added when the result would otherwise be detected wrongly: once 漢 is gone, é
  // alone is a two-byte sequence and would read as code page 932. Plain ASCII reads the same
  // either way and needs none.
  const std::vector<WriteCase> cases = {
      {"new file", "", "Char", "Count", "3", "[Char]\r\nCount=3\r\n"},
      {"replace in place", "[Char]\r\nCount=1\r\n[Move]\r\nMode=x\r\n", "Char", "Count", "5",
       "[Char]\r\nCount=5\r\n[Move]\r\nMode=x\r\n"},
      {"LF file keeps LF", "[Char]\nCount=1\n[Move]\nMode=x\n", "Char", "Count", "5",
       "[Char]\nCount=5\n[Move]\nMode=x\n"},
      {"CR file keeps CR", "[Char]\rCount=1\r", "Char", "Count", "5", "[Char]\rCount=5\r"},
      {"name spelling and spacing kept", "[char]\r\n  cOUNT = \"1\"  \r\n", "Char", "Count", "5",
       "[char]\r\n  cOUNT = 5\r\n"},
      {"value written unchanged", "[Char]\r\nCount=1\r\n", "Char", "Count", "  5 x ",
       "[Char]\r\nCount=  5 x \r\n"},
      {"value with blanks of its own", "[Char]\r\nCount = 1\r\n", "Char", "Count", " 5",
       "[Char]\r\nCount = 5\r\n"},
      {"blanks do not pile up", "[Char]\r\nCount=  5 \r\n", "Char", "Count", "  5 ",
       "[Char]\r\nCount=  5 \r\n"},
      {"empty value", "[Char]\r\nCount=1\r\n", "Char", "Count", "", "[Char]\r\nCount=\r\n"},
      {"key line without =", "[Char]\r\nCount\r\n", "Char", "Count", "5", "[Char]\r\nCount=5\r\n"},
      {"last line without line end", "[Char]\r\nCount=1", "Char", "Count", "5",
       "[Char]\r\nCount=5"},
      {"new key after the section's last key",
       "[Char]\r\nA=1\r\n; about Move\r\n\r\n[Move]\r\nMode=x\r\n", "Char", "Count", "5",
       "[Char]\r\nA=1\r\nCount=5\r\n; about Move\r\n\r\n[Move]\r\nMode=x\r\n"},
      {"new key in LF file", "[Char]\nA=1\n[Move]\n", "Char", "Count", "5",
       "[Char]\nA=1\nCount=5\r\n[Move]\n"},
      {"new key after a last line without end", "[Char]\r\nA=1", "Char", "Count", "5",
       "[Char]\r\nA=1\r\nCount=5\r\n"},
      {"new key under a lone header", "[Char]", "Char", "Count", "5", "[Char]\r\nCount=5\r\n"},
      {"new key in the first of two sections", "[Char]\r\nA=1\r\n[Char]\r\nCount=1\r\n", "Char",
       "Count", "5", "[Char]\r\nA=1\r\nCount=5\r\n[Char]\r\nCount=1\r\n"},
      {"first of two keys replaced", "[Char]\r\nCount=1\r\nCount=2\r\n", "Char", "Count", "5",
       "[Char]\r\nCount=5\r\nCount=2\r\n"},
      {"comment key not taken", "[Char]\r\n;Count=1\r\n", "Char", "Count", "5",
       "[Char]\r\nCount=5\r\n;Count=1\r\n"},
      {"new section at the end", "[Char]\r\nCount=1\r\n", "Move", "Mode", "x",
       "[Char]\r\nCount=1\r\n[Move]\r\nMode=x\r\n"},
      {"new section after a last line without end", "; settings", "Move", "Mode", "x",
       "; settings\r\n[Move]\r\nMode=x\r\n"},
      {"names written trimmed", "", " Move ", "\tMode ", "x", "[Move]\r\nMode=x\r\n"},
      {"junk, comments and malformed lines kept",
       junk + "[Char]\r\n;c\r\n[bad\r\n\x81\r\nCount=1\r\n" + junk + "\xfe=\xfd\r\n",
       "Char", "Count", "5",
       junk + "[Char]\r\n;c\r\n[bad\r\n\x81\r\nCount=5\r\n" + junk + "\xfe=\xfd\r\n"},
      {"Japanese value in code page 932", "", "Move", "Mode", "跳ねる",
       "[Move]\r\nMode=" + kHaneruSjis + "\r\n"},
      {"Japanese replaced in code page 932", "[Move]\r\nMode=" + kKanjiSjis + "\r\n", "Move",
       "Mode", "跳ねる", "[Move]\r\nMode=" + kHaneruSjis + "\r\n"},
      {"unmarked UTF-8 stays UTF-8", "[Move]\r\nMode=静止\r\n", "Move", "Mode", "跳ねる",
       "[Move]\r\nMode=跳ねる\r\n"},
      {"UTF-8 with mark stays", "\xEF\xBB\xBF[Move]\r\nMode=x\r\n", "Move", "Mode", "跳ねる",
       "\xEF\xBB\xBF[Move]\r\nMode=跳ねる\r\n"},
      {"UTF-16 LE stays", Utf16(u"[Move]\r\nMode=x\r\n", false), "Move", "Mode", "跳ねる",
       Utf16(u"[Move]\r\nMode=跳ねる\r\n", false)},
      {"UTF-16 BE new section", Utf16(u"[Move]\nMode=x", true), "Char", "Count", "😀",
       Utf16(u"[Move]\nMode=x\r\n[Char]\r\nCount=😀\r\n", true)},
      {"UTF-16 lone surrogate and odd byte kept",
       Utf16(u"[A]\r\nX=\xDC00\r\nK=1\r\n", false) + "\x41", "A", "K", "2",
       Utf16(u"[A]\r\nX=\xDC00\r\nK=2\r\n", false) + "\x41"},
      {"value code page 932 lacks: file becomes UTF-8",
       "[Setting]\r\nFolder=" + kKanjiSjis + "\r\n[Char]\r\nCount=1\r\n", "Setting", "Folder",
       "😀", "\xEF\xBB\xBF[Setting]\r\nFolder=😀\r\n[Char]\r\nCount=1\r\n"},
      {"Hangul: file becomes UTF-8", "[Char]\r\nName=" + kKanjiSjis + "\r\n", "Setting", "Folder",
       "한", "\xEF\xBB\xBF[Char]\r\nName=漢字\r\n[Setting]\r\nFolder=한\r\n"},
      {"best-fit only character: file becomes UTF-8", "", "A", "K", "\u2014",
       "\xEF\xBB\xBF[A]\r\nK=\u2014\r\n"},
      {"conversion refused when a line is not code page 932",
       "[Char]\r\nCount=1\r\n\x81 \r\n", "Setting", "Folder", "😀", std::nullopt},
      {"UTF-8 losing its kanji gets a mark", "[A]\r\nK=漢\r\nE=é\r\n", "A", "K", "1",
       "\xEF\xBB\xBF[A]\r\nK=1\r\nE=é\r\n"},
      {"UTF-8 losing its kanji, ASCII left", "[A]\r\nK=漢\r\n", "A", "K", "1", "[A]\r\nK=1\r\n"},
      // Code page 932 bytes E0 A1 B1 happen to be a valid three-byte UTF-8 sequence.
      {"code page 932 that would read as UTF-8 gets a mark", "", "A", "K", "\u720d\uff71",
       "\xEF\xBB\xBF[A]\r\nK=\u720d\uff71\r\n"},
      {"CR in value", "[A]\r\nK=1\r\n", "A", "K", "a\rb", std::nullopt},
      {"LF in value", "[A]\r\nK=1\r\n", "A", "K", "a\nb", std::nullopt},
      {"LF in section", "", "A\nB", "K", "1", std::nullopt},
      {"CR in key", "", "A", "K\r", "1", std::nullopt},
      {"NUL in value", "", "A", "K", "a\0b"s, std::nullopt},
      {"= in key", "", "A", "K=L", "1", std::nullopt},
      {"; starting key", "", "A", " ;K", "1", std::nullopt},
      {"[ starting key", "", "A", "[K", "1", std::nullopt},
      {"invalid UTF-8 value", "", "A", "K", "\xff", std::nullopt},
      {"unchanged write", "[A]\r\nK=1\r\n", "A", "K", "1", "[A]\r\nK=1\r\n"},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Names and values that could not be read back are refused: a CR or LF would start another
    // line, a NUL would end the value early, "=" would split the key, and a leading ";" or "["
    // would make a comment or a header. Names are trimmed before this test, so " ;K" fails too.
    std::optional<std::string> after = IniWriteText(c.before, c.section, c.key, c.value);
    EXPECT_EQ(after, c.after);
  }
}

// Writes each value into each starting file and reads it again, which covers files that must
// change encoding on the way: 한국 and the emoji do not fit code page 932.
TEST(IniWriteText, WrittenValuesReadBack) {
  // Value and expected differ where reading trims: "  3  " is written with its blanks and comes
  // back as "3".
  struct Value {
    std::string section, key, value, expected;
  };
  const std::vector<Value> values = {
      {"Move", "Mode", "跳ねる", "跳ねる"},     {"Location", "Mode", "中心", "中心"},
      {"Setting", "Folder", "한국", "한국"},    {"Setting", "Folder", "😀 cat", "😀 cat"},
      {"Char", "Count", "  3  ", "3"},          {"Anim", "Mode", "a \"b\" c", "a \"b\" c"},
      {"ア", "ヂ", "ソ表", "ソ表"},
  };
  // The starting files are an empty one, plain ASCII, a lone UTF-8 mark, a lone UTF-16 mark and
  // two unmarked UTF-8 files. The last has a section ヂ that must not be taken for the ア being
  // written.
  const std::vector<std::string> files = {
      "", "[Char]\r\nCount=1\r\n", "\xEF\xBB\xBF", Utf16(u"", false), "[Move]\nMode=静止\n",
      "[ヂ]\r\nヂ=x\r\n"};
  for (const std::string& file : files) {
    for (const Value& v : values) {
      SCOPED_TRACE(v.section + "/" + v.key + "=" + v.value + " into " + file);
      auto after = IniWriteText(file, v.section, v.key, v.value);
      // Has to be fatal, because the lines below dereference the result.
      ASSERT_TRUE(after.has_value());
      EXPECT_EQ(IniReadText(*after, v.section, v.key), v.expected);
      // Writing the same again changes nothing.
      EXPECT_EQ(IniWriteText(*after, v.section, v.key, v.value), after);
    }
  }
}

// Each write gets the text the one before it returned, so the sections must line up in the order
// of the calls. The characters all fit code page 932, so a file that starts empty ends in that
// encoding, without a mark.
TEST(IniFileText, FilesInTheOrderTheSpawnerWritesThem) {
  std::string file;
  // The first pair is spelled out because the element type is deduced from it; the braced ones
  // after it are converted to that type.
  for (auto [section, value] : {std::pair{"Char", "1"}, {"Move", "静止"}, {"Location", "中心"},
                                {"Anim", "普通"}}) {
    // The s suffix makes this a comparison of text; two plain literals would compare addresses. A
    // refused write makes value() throw, which fails the test.
    file = IniWriteText(file, section, section == "Char"s ? "Count" : "Mode", value).value();
  }
  EXPECT_EQ(file,
            "[Char]\r\nCount=1\r\n[Move]\r\nMode=\x90\xc3\x8e\x7e\r\n[Location]\r\nMode="
            "\x92\x86\x90\x53\r\n[Anim]\r\nMode=\x95\x81\x92\xca\r\n");
}

// Each file must take the write, change nowhere else and give the value back, whether the garbage
// stands before the written line or is the old value itself. The lookups at the end read the files
// as they were before the write.
TEST(IniFileText, BadInputReadsAndWritesSafely) {
  // A fixed seed gives the same bytes in each run, so a failure can be repeated and the garbage
  // cannot hold a matching [A] header in one run and not in the next.
  std::mt19937 random(20260101);
  std::string garbage(1 << 20, '\0');
  for (char& c : garbage) c = char(random());
  garbage.back() = 'x';  // so that the new section goes after a line end of its own
  const std::string megabyte(1 << 20, 'v');
  const std::string longName(1 << 20, 'n');
  // Starts with a line end because the files it is appended to stop in the middle of a line.
  const std::string added = "\r\n[A]\r\nK=2\r\n";
  // Utf16 puts a mark in front, and substr(2) drops it: this piece goes behind existing text,
  // where a second mark would be stray bytes. The garbage has an even length, so the added units
  // stay aligned to two bytes.
  const std::string addedUtf16 = Utf16(u"\r\n[A]\r\nK=2\r\n", false).substr(2);
  struct BadCase {
    const char* name;
    std::string file;
    std::string after;  // after writing A/K=2
  };
  // The lookups after the loop pick rows 3, 4 and 5 by position, so a row put in or moved before
  // them changes what those lines test.
  const std::vector<BadCase> cases = {
      {"binary garbage", garbage, garbage + added},
      {"garbage after a UTF-8 mark", "\xEF\xBB\xBF" + garbage, "\xEF\xBB\xBF" + garbage + added},
      {"garbage after a UTF-16 mark", "\xFF\xFE" + garbage, "\xFF\xFE" + garbage + addedUtf16},
      {"value of a megabyte", "[A]\r\nK=" + megabyte + "\r\nL=1", "[A]\r\nK=2\r\nL=1"},
      {"names of a megabyte", "[" + longName + "]\r\n" + longName + "=1\r\n[A]\r\nK=1\r\n",
       "[" + longName + "]\r\n" + longName + "=1\r\n[A]\r\nK=2\r\n"},
      {"a megabyte of NULs", std::string(1 << 20, '\0') + "\r\n[A]\r\nK=1\r\n",
       std::string(1 << 20, '\0') + "\r\n[A]\r\nK=2\r\n"},
      {"a megabyte of [", std::string(1 << 20, '['), std::string(1 << 20, '[') + added},
      {"a megabyte of lead bytes", std::string(1 << 20, '\x81'),
       std::string(1 << 20, '\x81') + added},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto after = IniWriteText(c.file, "A", "K", "2");
    ASSERT_TRUE(after.has_value());
    EXPECT_TRUE(*after == c.after);  // not EXPECT_EQ: a failure would print megabytes
    EXPECT_EQ(IniReadText(*after, "A", "K"), "2");
  }
  // The megabyte value is cut to the limit, yet the next lookup still finds L behind it: the cut
  // shortens what is returned, not what is scanned.
  EXPECT_EQ(IniReadText(cases[3].file, "A", "K"), std::string(kIniValueMaxBytes, 'v'));
  EXPECT_EQ(IniReadText(cases[3].file, "A", "L"), "1");
  // The length limit is for values only; a section and a key of a megabyte each are still matched
  // whole.
  EXPECT_EQ(IniReadText(cases[4].file, longName, longName), "1");
  // A NUL ends a value but not the search, so the section behind a megabyte of them is still
  // found.
  EXPECT_EQ(IniReadText(cases[5].file, "A", "K"), "1");
}

}  // namespace
}  // namespace wisplet
