// Importing character packs from ZIP archives: names in code page 932 or UTF-8, the layouts
// packs come in, and hostile archives refused whole with nothing written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/program.h"
#include "platform/host/codepage.h"
#include "platform/host/pack_import.h"
#include "program_fixture.h"
#include "test_zip.h"

namespace wisplet::testing {
namespace {

namespace fs = std::filesystem;

std::string Cp932(const std::string& utf8) { return host::Utf8ToCp932(utf8).value(); }

// Every entry below a folder, hidden ones included, with what it is and holds.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    const std::string name = fs::relative(e.path(), root).string();
    if (e.is_symlink()) tree[name] = "link " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) tree[name] = "folder";
    else {
      std::ifstream in(e.path(), std::ios::binary);
      tree[name] = std::string(std::istreambuf_iterator<char>(in), {});
    }
  }
  return tree;
}

class PackImport : public ::testing::Test {
 protected:
  // The program folder lies in a sandbox of its own, so that a write beside it shows too.
  void SetUp() override { fs::create_directories(Programs()); }
  fs::path Programs() const { return sandbox.Fs() / "programs"; }
  host::ImportResult Import(const std::string& archiveName, const std::vector<ZipEntry>& entries,
                            const host::ImportLimits& limits = {}) {
    const std::string archive = (sandbox.Fs() / archiveName).string();
    WriteZip(archive, entries);
    return host::ImportPack(archive, Programs().string(), kFramePattern, limits);
  }
  TempFolder sandbox;
};

TEST_F(PackImport, Cp932NamesWithABackslashSecondByteKeepTheirCharacters) {
  // ソ, 表 and 能 end in the byte 0x5C, the backslash; the archive does not mark its names
  // as UTF-8, as archives made on Japanese Windows do not.
  const std::string folder = Cp932("ソ表能");
  const host::ImportResult result =
      Import("pack.zip", {ZipFolder(folder), ZipFile(folder + "/" + Cp932("能01.bmp"), "one"),
                          ZipFile(folder + "\\" + Cp932("表02.bmp"), "two"),
                          ZipFile(folder + "/" + Cp932("説明.txt"), "notes")});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.made, std::vector<std::string>{"ソ表能"});
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{{"ソ表能", "folder"},
                                                                   {"ソ表能/能01.bmp", "one"},
                                                                   {"ソ表能/表02.bmp", "two"},
                                                                   {"ソ表能/説明.txt", "notes"}}));
}

TEST_F(PackImport, NamesAreUtf8WhereTheArchiveSaysSoOrEveryNameIsUtf8) {
  const ZipEntry flagged = ZipUtf8("ねこ/01.bmp");
  // A raw code page 932 name that also carries the Unicode path field: the field wins.
  ZipEntry withField = ZipFile(Cp932("ねこ/02.bmp"));
  withField.unicodePath = "ねこ/02.bmp";
  // Unmarked, but with a code page 932 name beside it: read as code page 932.
  ZipEntry plain = ZipFile(Cp932("ねこ/03.bmp"));
  ASSERT_TRUE(Import("a.zip", {flagged, withField, plain}).ok);
  // Unmarked names that are all valid UTF-8 are UTF-8.
  const host::ImportResult utf8 = Import("b.zip", {ZipFile("いぬ/01.bmp")});
  ASSERT_TRUE(utf8.ok) << utf8.error;
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{
                                  {"ねこ", "folder"}, {"ねこ/01.bmp", "frame"},
                                  {"ねこ/02.bmp", "frame"}, {"ねこ/03.bmp", "frame"},
                                  {"いぬ", "folder"}, {"いぬ/01.bmp", "frame"}}));
}

TEST_F(PackImport, EachTopFolderWithFramesBecomesACharacterFolder) {
  const host::ImportResult result =
      Import("pack.zip", {ZipFile("A/01.bmp"), ZipFile("A/sub/notes.txt"), ZipFile("B/01.GIF"),
                          ZipFile("docs/readme.txt"), ZipFile("readme.txt"),
                          ZipFile("__MACOSX/A/._01.bmp"), ZipFile("A/Thumbs.db")});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.made, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(result.left.size(), 2u);  // docs/ and readme.txt, each with its reason
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{{"A", "folder"},
                                                                   {"A/01.bmp", "frame"},
                                                                   {"A/sub", "folder"},
                                                                   {"A/sub/notes.txt", "frame"},
                                                                   {"B", "folder"},
                                                                   {"B/01.GIF", "frame"}}));
}

TEST_F(PackImport, FramesAtTheTopBecomeAFolderNamedAfterTheArchive) {
  const std::string archive = Cp932("ねこ") + ".zip";
  const host::ImportResult result =
      Import(archive, {ZipFile("01.bmp"), ZipFile("02.ico"), ZipFile("docs/readme.txt")});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.made, std::vector<std::string>{"ねこ"});
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{
                                  {"ねこ", "folder"}, {"ねこ/01.bmp", "frame"},
                                  {"ねこ/02.ico", "frame"}, {"ねこ/docs", "folder"},
                                  {"ねこ/docs/readme.txt", "frame"}}));
}

TEST_F(PackImport, AFolderAroundTheCharacterFoldersIsLookedThrough) {
  const host::ImportResult result =
      Import("pack.zip", {ZipFolder("Pack"), ZipFile("Pack/A/01.bmp"), ZipFile("Pack/B/01.bmp")});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.made, (std::vector<std::string>{"A", "B"}));
}

// Archives refused whole: nothing is written into the program folder or beside it.
struct Refused {
  const char* what;
  std::vector<ZipEntry> entries;
};

class PackImportRefused : public PackImport, public ::testing::WithParamInterface<Refused> {};

TEST_P(PackImportRefused, WritesNothing) {
  fs::create_directories(Programs() / "Pip");
  { std::ofstream(Programs() / "Pip" / "01.bmp") << "mine"; }
  const auto before = Tree(sandbox.Fs());
  const std::vector<ZipEntry>& entries = GetParam().entries;
  WriteZip((sandbox.Fs() / "pack.zip").string(), entries);
  const auto withArchive = Tree(sandbox.Fs());
  const host::ImportResult result = host::ImportPack((sandbox.Fs() / "pack.zip").string(),
                                                     Programs().string(), kFramePattern);
  EXPECT_FALSE(result.ok);
  EXPECT_FALSE(result.error.empty());
  EXPECT_TRUE(result.made.empty());
  EXPECT_EQ(Tree(sandbox.Fs()), withArchive);
  EXPECT_EQ(before.size() + 1, withArchive.size());
}

const std::string kSo = "\x83\x5C";  // ソ in code page 932: its second byte is "\"

INSTANTIATE_TEST_SUITE_P(
    Hostile, PackImportRefused,
    ::testing::Values(
        Refused{"dotdot", {ZipFile("A/01.bmp"), ZipFile("../evil.bmp")}},
        Refused{"dotdot inside", {ZipFile("A/01.bmp"), ZipFile("A/../../evil.bmp")}},
        Refused{"backslash dotdot", {ZipFile("A/01.bmp"), ZipFile("A\\..\\..\\evil.bmp")}},
        // Read byte by byte, 0x83 0x5C 0x2E 0x2E would hide the climb behind a character.
        Refused{"cp932 then backslash dotdot", {ZipFile("A/01.bmp"), ZipFile(kSo + "\\..\\..\\evil.bmp")}},
        Refused{"absolute", {ZipFile("A/01.bmp"), ZipFile("/tmp/evil.bmp")}},
        Refused{"absolute backslash", {ZipFile("A/01.bmp"), ZipFile("\\tmp\\evil.bmp")}},
        Refused{"drive", {ZipFile("A/01.bmp"), ZipFile("C:\\evil.bmp")}},
        Refused{"symbolic link", {ZipFile("A/01.bmp"), ZipLink("A/02.bmp", "/etc/passwd")}},
        Refused{"link to a folder", {ZipLink("A", ".."), ZipFile("A/01.bmp")}},
        Refused{"device", {ZipFile("A/01.bmp"), ZipOfMode("A/tty", 020644)}},
        Refused{"escape sequence", {ZipUtf8("A/\x1b]0;x\x07.bmp")}},
        Refused{"reordering mark", {ZipUtf8("A/\u202Epmb.exe.bmp")}},
        Refused{"no frame", {ZipFile("A/readme.txt"), ZipFile("notes.txt")}},
        Refused{"clash", {ZipFile("Pip/01.bmp")}},
        Refused{"settings file's name", {ZipFile("WISPLET.ini/01.bmp")}},
        Refused{"twice", {ZipFile("A/01.bmp"), ZipFile("A\\01.bmp")}},
        Refused{"file and folder", {ZipFile("A/01.bmp"), ZipFile("A/x"), ZipFile("A/x/02.bmp")}},
        Refused{"neither UTF-8 nor cp932", {ZipFile("A/\xFF\xFE.bmp")}},
        Refused{"not a ZIP archive", {}}),
    [](const auto& info) {
      std::string name = info.param.what;
      for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      return name;
    });

TEST_F(PackImport, ANameThatReadsAsAnExistingFolderClashes) {
  // A folder unpacked elsewhere with its raw code page 932 name shows as the same text.
  fs::create_directory(Programs() / Cp932("ねこ"));
  EXPECT_FALSE(Import("pack.zip", {ZipFile("ねこ/01.bmp")}).ok);
}

TEST_F(PackImport, ArchivesBeyondTheLimitsAreRefused) {
  host::ImportLimits limits;
  limits.entries = 2;
  EXPECT_FALSE(Import("a.zip", {ZipFile("A/01.bmp"), ZipFile("A/02.bmp"), ZipFile("A/03.bmp")}, limits).ok);
  limits = {};
  limits.totalBytes = 10;
  EXPECT_FALSE(Import("b.zip", {ZipFile("A/01.bmp", std::string(11, 'x'))}, limits).ok);
  limits = {};
  EXPECT_FALSE(Import("c.zip", {ZipFile("A/" + std::string(256, 'n') + ".bmp")}, limits).ok);
  limits.depth = 3;
  EXPECT_FALSE(Import("d.zip", {ZipFile("A/b/c/d/01.bmp"), ZipFile("A/01.bmp")}, limits).ok);
  EXPECT_TRUE(fs::is_empty(Programs()));
}

}  // namespace
}  // namespace wisplet::testing
