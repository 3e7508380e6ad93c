// The Windows file operations behind the settings files and the folder listings: reads,
// atomic replacement, the read-only attribute, left-behind temporary files, Unicode names,
// hidden and system entries, and code page 932 through the system's converter.
#include <gtest/gtest.h>

#include "core/ini_file.h"
#include "platform/host/codepage.h"
#include "platform/host/files.h"
#include "platform/host/host.h"
#include "tests/win32/win32_test_support.h"

namespace wisplet::host {
namespace {

using win32::testing::TempFolder;

// Folds every status but Ok into one marker text, so a comparison of contents also fails when the
// file could not be read. An empty file still gives an empty string.
std::string Slurp(const std::string& path) {
  FileBytes file = ReadWholeFile(path);
  return file.status == ReadStatus::Ok ? file.bytes : "<unread>";
}

// For a path that does not exist the result is INVALID_FILE_ATTRIBUTES, which the tests below use
// as proof of absence. That value has every bit set, so testing a single bit means something only
// once the file is known to exist.
DWORD Attributes(const std::string& path) { return GetFileAttributesW(Widen(path).c_str()); }

TEST(Win32Files, ReadsWholeFilesAndTellsMissingFromUnreadable) {
  TempFolder folder;
  // The length is given because the text holds a zero byte: a, NUL, b, CR, LF and 0xFF make 6.
  // Without it the string would end after the a.
  const std::string bytes("a\0b\r\n\xff", 6);
  folder.Write("f.ini", bytes);
  EXPECT_EQ(ReadWholeFile(folder.Utf8("f.ini")).bytes, bytes);
  folder.Write("empty.ini", "");
  // No bytes is still a successful read; only the status tells an empty file from a missing one.
  EXPECT_EQ(ReadWholeFile(folder.Utf8("empty.ini")).status, ReadStatus::Ok);
  EXPECT_EQ(ReadWholeFile(folder.Utf8("none.ini")).status, ReadStatus::Missing);
  // Windows reports a missing parent folder with a different error code than a missing file, and
  // both must come out as Missing.
  EXPECT_EQ(ReadWholeFile(folder.Utf8("no\\such\\folder.ini")).status, ReadStatus::Missing);
  EXPECT_EQ(ReadWholeFile(folder.Utf8()).status, ReadStatus::Failed) << "a folder";
}

TEST(Win32Files, ReplacementLeavesTheNewBytesAndNoTemporaryFile) {
  TempFolder folder;
  const std::string path = folder.Utf8("\xe3\x81\x82\xf0\x9f\x98\x80.ini");  // あ😀: beyond any ANSI code page
  EXPECT_TRUE(MayWriteFile(path)) << "no file yet";
  EXPECT_TRUE(MayCreateInFolder(path));
  ASSERT_EQ(ReplaceFileAtomically(path, "first"), ReplaceStatus::Ok);
  EXPECT_EQ(Slurp(path), "first");
  // The first call had no file to replace; this one finds one in place.
  ASSERT_EQ(ReplaceFileAtomically(path, "second, longer"), ReplaceStatus::Ok);
  EXPECT_EQ(Slurp(path), "second, longer");
  EXPECT_EQ(Attributes(TempPathFor(path)), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32Files, ReplacementKeepsTheHiddenAttribute) {
  TempFolder folder;
  const std::string path = folder.Utf8("WISPLET.ini");
  folder.Write("WISPLET.ini", "old");
  SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_HIDDEN);
  ASSERT_EQ(ReplaceFileAtomically(path, "new"), ReplaceStatus::Ok);
  EXPECT_EQ(Slurp(path), "new");
  // A new file renamed over an old one brings its own attributes, so the hidden bit survives only
  // if the replacement carries it over. The read above has already shown that the file exists.
  EXPECT_TRUE(Attributes(path) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(Win32Files, ReadOnlyFilesAndMissingFoldersRefuseWrites) {
  TempFolder folder;
  const std::string path = folder.Utf8("WISPLET.ini");
  folder.Write("WISPLET.ini", "kept");
  EXPECT_TRUE(MayWriteFile(path));
  SetFileAttributesW(Widen(path).c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_FALSE(MayWriteFile(path));
  EXPECT_FALSE(MayWriteFile(folder.Utf8())) << "a folder is no file to write";
  // The argument is the path of the file to be made; it is the folder part, gone, that does not
  // exist.
  EXPECT_FALSE(MayCreateInFolder(folder.Utf8("gone\\WISPLET.ini")));
  // Through the settings writer: the read-only file keeps every byte.
  EXPECT_FALSE(IniWrite(path, "Setting", "Folder", "x"));
  EXPECT_EQ(Slurp(path), "kept");
}

TEST(Win32Files, ALeftBehindTemporaryFileIsTakenOverOrRemoved) {
  TempFolder folder;
  const std::string path = folder.Utf8("WISPLET.ini");
  folder.Write("WISPLET.ini", "old");
  // What an interrupted write leaves: a temporary file, here even marked read-only.
  folder.Write("WISPLET.ini.wisplet-tmp", "half a fi");
  // Windows refuses both to open a read-only file for writing and to delete it, so the attribute
  // has to be cleared before the leftover can be reused. The suffix written out above must match
  // TempPathFor: otherwise this call marks nothing and the absence checks below look at a file
  // that never was.
  SetFileAttributesW(Widen(TempPathFor(path)).c_str(), FILE_ATTRIBUTE_READONLY);
  ASSERT_EQ(ReplaceFileAtomically(path, "new"), ReplaceStatus::Ok);
  EXPECT_EQ(Slurp(path), "new");
  EXPECT_EQ(Attributes(TempPathFor(path)), INVALID_FILE_ATTRIBUTES);

  folder.Write("WISPLET.ini.wisplet-tmp", "stale");
  RemoveStaleTemp(path);
  EXPECT_EQ(Attributes(TempPathFor(path)), INVALID_FILE_ATTRIBUTES);

  // One another program is writing right now stays.
  folder.Write("WISPLET.ini.wisplet-tmp", "busy");
  // The handle shares reading but not deletion, so removing the file fails for as long as it is
  // open. It therefore has to stay open until the check after RemoveStaleTemp.
  HANDLE busy = CreateFileW(Widen(TempPathFor(path)).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(busy, INVALID_HANDLE_VALUE);
  RemoveStaleTemp(path);
  EXPECT_NE(Attributes(TempPathFor(path)), INVALID_FILE_ATTRIBUTES);
  CloseHandle(busy);
}

TEST(Win32Files, WritingInPlaceGrowsAndShrinksTheFile) {
  TempFolder folder;
  const std::string path = folder.Utf8("WISPLET.ini");
  folder.Write("WISPLET.ini", "0123456789");
  // Ten bytes become three. Without cutting the file at the new end, the old tail would remain and
  // it would read abc3456789.
  ASSERT_TRUE(WriteFileInPlace(path, "abc"));
  EXPECT_EQ(Slurp(path), "abc");
  // Longer than 65536 bytes, so a write that stopped at 64 KiB would show.
  const std::string longer(70000, 'z');
  ASSERT_TRUE(WriteFileInPlace(path, longer));
  EXPECT_EQ(Slurp(path), longer);
  EXPECT_FALSE(WriteFileInPlace(folder.Utf8("none.ini"), "x")) << "creates nothing";
  EXPECT_EQ(Attributes(folder.Utf8("none.ini")), INVALID_FILE_ATTRIBUTES);
}

TEST(Win32Listings, HiddenAndSystemEntriesAreLeftOutAndNamesComeInOrder) {
  TempFolder folder;
  for (const char* name : {"beta", "Alpha", "gamma", "hidden", "system", "\xe7\x8c\xab"})
    CreateDirectoryW(Widen(folder.Utf8(name)).c_str(), nullptr);
  for (const char* name : {"b.GIF", "a.bmp", "C.ico", "d.png", "e.bmp.txt", "h.bmp", "s.ico", "x.gif"})
    folder.Write(name, "x");
  // A folder whose name fits a file pattern: it belongs among the subfolders and must not appear
  // among the files.
  CreateDirectoryW(Widen(folder.Utf8("dir.bmp")).c_str(), nullptr);
  SetFileAttributesW(Widen(folder.Utf8("hidden")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(Widen(folder.Utf8("system")).c_str(), FILE_ATTRIBUTE_SYSTEM);
  SetFileAttributesW(Widen(folder.Utf8("h.bmp")).c_str(), FILE_ATTRIBUTE_HIDDEN);
  SetFileAttributesW(Widen(folder.Utf8("s.ico")).c_str(), FILE_ATTRIBUTE_SYSTEM);
  // Read-only alone hides nothing, so x.gif stays in the expected list.
  SetFileAttributesW(Widen(folder.Utf8("x.gif")).c_str(), FILE_ATTRIBUTE_READONLY);

  const std::string base = folder.Utf8();
  // Subfolders come back as full paths, in name order and not in the order they were created.
  EXPECT_EQ(ListSubfolders(base),
            (std::vector<std::string>{base + "\\Alpha", base + "\\beta", base + "\\dir.bmp",
                                      base + "\\gamma", base + "\\\xe7\x8c\xab"}));
  EXPECT_EQ(ListSubfolders(base + "\\"), ListSubfolders(base)) << "no doubled separator";
  // Files come back as bare names. Order and matching ignore case: b.GIF fits *.gif and stands
  // before C.ico, which plain byte order would put first. The names are sorted across all
  // patterns, so a.bmp leads although *.ico is named first. For e.bmp.txt only the last extension
  // counts.
  EXPECT_EQ(ListFiles(base, "*.ico;*.bmp;*.gif"),
            (std::vector<std::string>{"a.bmp", "b.GIF", "C.ico", "x.gif"}));
  EXPECT_TRUE(ListFiles(folder.Utf8("missing"), "*.bmp").empty());
  EXPECT_TRUE(ListSubfolders(folder.Utf8("missing")).empty());
  EXPECT_TRUE(ListSubfolders("").empty());
}

TEST(Win32CodePage, ConvertsThroughTheSystemAndRefusesWhatCodePage932CannotHold) {
  struct Case {
    std::string utf8;
    std::optional<std::string> cp932;
  };
  // An empty cp932 means the whole conversion must be refused, with no substitute character. The
  // entry with a NUL inside needs explicit lengths on both sides.
  const Case cases[] = {
      {"Folder", "Folder"},
      {"\xe9\x9d\x99\xe6\xad\xa2", "\x90\xc3\x8e\x7e"},             // 静止
      {"\xef\xbd\xb1", "\xb1"},                                   // half-width katakana ｱ
      {"\xe2\x91\xa0", "\x87\x40"},                               // ① (an NEC row)
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      {"\xf0\x9f\x98\x80", std::nullopt},                         // 😀
      {"\xc3\xa9", std::nullopt},                                 // é: no best-fit "e"
      {"\xe2\x80\x94", std::nullopt},                             // — maps one way only
      {"\xc2\x80", std::nullopt},                                 // U+0080
      {"\xff", std::nullopt},                                     // no UTF-8
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
    // Only pairs that converted are taken back, and they must give the same UTF-8 again.
    if (c.cp932) {
      EXPECT_EQ(Cp932ToUtf8(*c.cp932), c.utf8);
    }
  }
  // Besides single bytes there is a lead byte with nothing after it, one followed by a byte that
  // cannot complete it, and a good letter before a bad byte, which must spoil the whole string.
  // The failure message shows only the first byte, so both 0x82 cases print 130 and the last
  // prints 97.
  for (const char* bytes : {"\x80", "\xa0", "\xfd", "\xfe", "\xff", "\x82", "\x82\x20", "a\x80"})
    EXPECT_EQ(Cp932ToUtf8(bytes), std::nullopt) << "byte " << static_cast<int>(bytes[0] & 0xFF);
}

}  // namespace
}  // namespace wisplet::host
