// Folder captions and settings where the system has no converters to load (a container or a
// small system without glibc's gconv modules, so without UTF-32 and code page 932): UTF-8 and
// ASCII names and values read as ever; code page 932 beyond ASCII cannot be read.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <cerrno>

#include "core/ini_file.h"
#include "platform/host/codepage.h"
#include "platform/host/folder_caption.h"

// Every converter is refused, even UTF-8's and UCS-4's, which such a system still has built in:
// what passes here needs no converter at all.
extern "C" iconv_t iconv_open(const char*, const char*) {
  errno = EINVAL;
  return reinterpret_cast<iconv_t>(-1);
}

namespace wisplet {
namespace {

TEST(WithoutConverters, TheSystemHasNone) {
  // The seam itself: the C library's converters are out of reach in this executable.
  using Open = iconv_t (*)(const char*, const char*);
  const auto real = reinterpret_cast<Open>(dlsym(RTLD_NEXT, "iconv_open"));
  ASSERT_NE(real, nullptr);
  const iconv_t cd = real("UTF-8", "CP932");
  ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1)) << "this system has no code page 932 either";
  iconv_close(cd);
  EXPECT_EQ(iconv_open("UTF-32LE", "UTF-8"), reinterpret_cast<iconv_t>(-1));
  EXPECT_FALSE(host::Cp932ToUtf8("\x83\x5C").has_value());
}

TEST(WithoutConverters, FolderCaptionsOfUtf8AndAsciiNamesAreTheNames) {
  struct Case {
    std::string name;
    std::string caption;
  };
  const Case cases[] = {
      {"Pip", "Pip"},
      {"ねこ", "ねこ"},
      {"😀 Wisp", "😀 Wisp"},
      {"caf\xE9", "caf\uFFFD"},           // neither encoding: the UTF-8 reading
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},  // a surrogate is no UTF-8
      // Code page 932 cannot be read: its bytes beyond ASCII show as replacements.
      {"\x83\x5C\x95\x5C", "\uFFFD\\\uFFFD\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(host::FolderCaption(c.name), c.caption);
  }
  EXPECT_EQ(host::NameToUtf8("Pip"), "Pip");
  EXPECT_EQ(host::NameToUtf8("ねこ"), "ねこ");
  EXPECT_EQ(host::NameToUtf8("\x83\x5C"), std::nullopt);
  EXPECT_EQ(host::Utf8CodePoints("aé😀"), (std::u32string{U'a', U'é', U'😀'}));
  EXPECT_EQ(host::Utf8CodePoints("\xC0\xAF"), std::nullopt);  // overlong
}

TEST(WithoutConverters, AsciiSettingsReadAndWriteAndOtherTextMovesTheFileToUtf8) {
  // ASCII reads alike in code page 932: the usual file of numbers and folder names works.
  const std::optional<std::string> file = IniWriteText("", "Setting", "Folder", "Pip");
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(*file, "[Setting]\r\nFolder=Pip\r\n");
  EXPECT_EQ(IniReadText(*file, "Setting", "Folder"), "Pip");
  // Text beyond ASCII cannot become code page 932, so the file becomes UTF-8 with a mark, which
  // needs no converter either.
  const std::optional<std::string> japanese = IniWriteText(*file, "Move", "Mode", "直線");
  ASSERT_TRUE(japanese.has_value());
  EXPECT_EQ(*japanese, "\xEF\xBB\xBF[Setting]\r\nFolder=Pip\r\n[Move]\r\nMode=直線\r\n");
  EXPECT_EQ(IniReadText(*japanese, "Move", "Mode"), "直線");
  // A file already in code page 932 beyond ASCII: its values read as nothing, and it is not
  // rewritten, since its lines cannot be read to convert.
  const std::string cp932 = "[Move]\r\nMode=\x92\xbc\x90\xfc\r\n[Char]\r\nCount=3\r\n";
  EXPECT_EQ(IniReadText(cp932, "Move", "Mode"), "");
  EXPECT_EQ(IniReadText(cp932, "Char", "Count"), "3");
  EXPECT_EQ(IniWriteText(cp932, "Anim", "Mode", "速い"), std::nullopt);
}

}  // namespace
}  // namespace wisplet
