// Importing character packs from ZIP archives: names in code page 932 or UTF-8, the layouts
// packs come in, and hostile archives refused whole with nothing written.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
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

void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.what; }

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

ZipEntry WithCrc(ZipEntry entry, std::uint32_t crc) {
  entry.crc = crc;
  return entry;
}
ZipEntry Declaring(ZipEntry entry, std::uint32_t size) {
  entry.declaredSize = size;
  return entry;
}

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
        Refused{"block device", {ZipFile("A/01.bmp"), ZipOfMode("A/disk", 060644)}},
        Refused{"named pipe", {ZipFile("A/01.bmp"), ZipOfMode("A/pipe", 010644)}},
        Refused{"socket", {ZipFile("A/01.bmp"), ZipOfMode("A/socket", 0140644)}},
        // A damaged entry: its bytes do not match the CRC the archive gives for them.
        Refused{"bad CRC", {ZipFile("A/01.bmp"), WithCrc(ZipFile("A/02.bmp"), 0x12345678)}},
        Refused{"bad CRC, deflated", {ZipFile("A/01.bmp"), WithCrc(ZipZeros("A/02.bmp", 5000), 1)}},
        Refused{"more than it declares", {ZipFile("A/01.bmp"), Declaring(ZipZeros("A/02.bmp", 1 << 20), 1000)}},
        Refused{"escape sequence", {ZipUtf8("A/\x1b]0;x\x07.bmp")}},
        Refused{"reordering mark", {ZipUtf8("A/\u202Epmb.exe.bmp")}},
        Refused{"no frame", {ZipFile("A/readme.txt"), ZipFile("notes.txt")}},
        Refused{"clash", {ZipFile("Pip/01.bmp")}},
        Refused{"settings file's name", {ZipFile("WISPLET.ini/01.bmp")}},
        // Names the program writes for itself, as folders or anything but a file, in any case.
        Refused{"settings writer's temporary name", {ZipFile("WISPLET.ini.wisplet-tmp/01.bmp")}},
        Refused{"temporary name in another case", {ZipFile("wisplet.INI.Wisplet-Tmp/01.bmp")}},
        Refused{"folder at a character's settings name", {ZipFile("A/01.bmp"), ZipFolder("A/WISPLET.ini")}},
        Refused{"files below a character's settings name", {ZipFile("A/01.bmp"), ZipFile("A/wisplet.INI/x.txt")}},
        Refused{"folder at a character's temporary name", {ZipFile("A/01.bmp"), ZipFolder("A/WISPLET.ini.wisplet-tmp")}},
        Refused{"folder at a lock's name", {ZipFile("A/01.bmp"), ZipFolder("A/.wisplet.lock")}},
        Refused{"pipe at a character's settings name", {ZipFile("A/01.bmp"), ZipOfMode("A/WISPLET.ini", 010644)}},
        // One name spelt composed and decomposed ("Café") shows as one name.
        Refused{"NFC and NFD folders", {ZipFile("Caf\xC3\xA9/01.bmp"), ZipFile("Cafe\xCC\x81/01.bmp")}},
        Refused{"NFC and NFD files", {ZipFile("A/Caf\xC3\xA9.bmp"), ZipFile("A/Cafe\xCC\x81.bmp")}},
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
  // So does one whose accent is a character of its own (as macOS spells names).
  fs::create_directory(Programs() / "Cafe\xCC\x81");
  const host::ImportResult composed = Import("cafe.zip", {ZipUtf8("Caf\xC3\xA9/01.bmp")});
  EXPECT_FALSE(composed.ok);
  EXPECT_NE(composed.error.find("already"), std::string::npos) << composed.error;
}

TEST_F(PackImport, ACharactersOwnSettingsFileIsWelcome) {
  const host::ImportResult result =
      Import("pack.zip", {ZipFile("A/01.bmp"), ZipFile("A/WISPLET.ini", "[Char]\r\nCount=2\r\n")});
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{
                                  {"A", "folder"}, {"A/01.bmp", "frame"},
                                  {"A/WISPLET.ini", "[Char]\r\nCount=2\r\n"}}));
}

TEST_F(PackImport, AnEntryIsStoppedWhereItPassesTheSizeItDeclares) {
  // 64 MiB of zeros in a stream of about a megabyte, declared as 1,000 bytes: refused at its
  // first block, long before the whole archive's limit.
  host::ImportLimits limits;
  limits.totalBytes = 4 << 20;
  const host::ImportResult result =
      Import("bomb.zip", {ZipFile("A/01.bmp"), Declaring(ZipZeros("A/02.bmp", 64 << 20), 1000)}, limits);
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("A/02.bmp unpacks to more than the 1000 bytes it declares"),
            std::string::npos)
      << result.error;
  EXPECT_TRUE(fs::is_empty(Programs()));
  // The same entry declaring its true size is held to the whole archive's limit.
  const host::ImportResult honest = Import("honest.zip", {ZipFile("A/01.bmp"), ZipZeros("A/02.bmp", 64 << 20)}, limits);
  EXPECT_FALSE(honest.ok);
  EXPECT_TRUE(fs::is_empty(Programs()));
}

TEST_F(PackImport, RefusalsSayWhatWentWrong) {
  const auto error = [&](const std::string& archive) {
    return host::ImportPack(archive, Programs().string(), kFramePattern).error;
  };
  EXPECT_NE(error((sandbox.Fs() / "missing.zip").string()).find("no such file"), std::string::npos);
  EXPECT_NE(error(std::string(5000, 'a') + ".zip").find("too long"), std::string::npos);
  EXPECT_NE(error(sandbox.Fs().string()).find("folder"), std::string::npos);
  // A name the archive marks as UTF-8 that is not: the message still says which entry.
  const std::string unreadable = Import("bad.zip", {ZipFile("A/01.bmp"), ZipUtf8("A/n\xFF\xFE.bmp")}).error;
  EXPECT_NE(unreadable.find("entry 2, after A/01.bmp"), std::string::npos) << unreadable;
}

// A write the system refuses names the system's reason. The child process has a limit on the
// size of files it writes, as a full disk would stop it.
TEST_F(PackImport, AFailedWriteNamesTheSystemsReason) {
  const std::string archive = (sandbox.Fs() / "big.zip").string();
  WriteZip(archive, {ZipFile("A/01.bmp"), ZipZeros("A/02.bmp", 1 << 20)});
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    const rlimit small{64 * 1024, 64 * 1024};
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string error = host::ImportPack(archive, Programs().string(), kFramePattern).error;
    (void)!write(pipeEnds[1], error.data(), error.size());
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string error;
  char buffer[512];
  for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_NE(error.find("cannot write A/02.bmp"), std::string::npos) << error;
  EXPECT_NE(error.find(std::strerror(EFBIG)), std::string::npos) << error;
  EXPECT_TRUE(fs::is_empty(Programs()));
}

// The hidden folders an import works in, in the program folder.
std::vector<std::string> StagingFolders(const fs::path& programs) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(programs))
    if (entry.path().filename().string().starts_with(".wisplet-import-")) found.push_back(entry.path().string());
  return found;
}

TEST_F(PackImport, WhatAKilledImportLeftGoesAtTheNextImportOrStart) {
  // A large pack, so that the import is caught while it unpacks; stopped, then killed.
  const std::string archive = (sandbox.Fs() / "large.zip").string();
  WriteZip(archive, {ZipFile("A/01.bmp"), ZipZeros("A/02.bmp", 128u << 20)});
  const auto startImport = [&] {
    const pid_t child = fork();
    if (child == 0) _exit(host::ImportPack(archive, Programs().string(), kFramePattern).ok ? 0 : 1);
    return child;
  };
  const auto caught = [&](pid_t child) {
    for (int wait = 0; wait < 20000 && StagingFolders(Programs()).empty(); ++wait) usleep(500);
    kill(child, SIGSTOP);
    return StagingFolders(Programs()).size() == 1;
  };
  const auto end = [](pid_t child) {
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
  };

  pid_t child = startImport();
  ASSERT_TRUE(caught(child));
  // While its import runs (stopped is running), its folder stays, whoever looks.
  host::RemoveStaleImports(Programs().string());
  EXPECT_EQ(StagingFolders(Programs()).size(), 1u);
  EXPECT_TRUE(Import("other.zip", {ZipFile("B/01.bmp")}).ok);
  EXPECT_EQ(StagingFolders(Programs()).size(), 1u);
  end(child);
  // Its owner gone, the next import removes it.
  ASSERT_EQ(StagingFolders(Programs()).size(), 1u);
  ASSERT_TRUE(Import("third.zip", {ZipFile("C/01.bmp")}).ok);
  EXPECT_TRUE(StagingFolders(Programs()).empty());

  // And so does the next start.
  child = startImport();
  ASSERT_TRUE(caught(child));
  end(child);
  host::RemoveStaleImports(Programs().string());
  EXPECT_TRUE(StagingFolders(Programs()).empty());
  // Nothing of the imports' own is left: no lock file, no folder.
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{
                                  {"B", "folder"}, {"B/01.bmp", "frame"},
                                  {"C", "folder"}, {"C/01.bmp", "frame"}}));
}

// A pack of several folders killed between their renames: the staging folder as the import
// leaves it then, with its record of the folders it was landing.
TEST_F(PackImport, APackKilledBetweenItsRenamesIsTakenBack) {
  const fs::path staging = Programs() / ".wisplet-import-Ab12Cd";
  const auto landing = [&](const std::vector<std::string>& landed) {
    fs::create_directories(staging);
    std::string record;
    for (const char* name : {"A", "B", "C"}) {
      fs::create_directories(staging / name);
      { std::ofstream(staging / name / "01.bmp") << "frame"; }
      struct stat st {};
      stat((staging / name).c_str(), &st);
      record += std::to_string(st.st_ino) + " " + name + "\n";
    }
    { std::ofstream(staging / ".landing") << record; }
    for (const std::string& name : landed) fs::rename(staging / name, Programs() / name);
  };
  // A folder the user made meanwhile under one of its names is the user's, and stays.
  landing({"A"});
  fs::rename(Programs() / "A", staging / "A-landed");
  fs::create_directory(Programs() / "A");
  host::RemoveStaleImports(Programs().string());
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{{"A", "folder"}}));
  fs::remove(Programs() / "A");

  landing({"A", "B"});
  host::RemoveStaleImports(Programs().string());
  EXPECT_TRUE(fs::is_empty(Programs()));
  // The next import of the pack takes them back before it looks for clashes: it lands whole.
  landing({"A", "B"});
  const host::ImportResult again =
      Import("pack.zip", {ZipFile("A/01.bmp", "new"), ZipFile("B/01.bmp", "new"), ZipFile("C/01.bmp", "new")});
  ASSERT_TRUE(again.ok) << again.error;
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{
                                  {"A", "folder"}, {"A/01.bmp", "new"},
                                  {"B", "folder"}, {"B/01.bmp", "new"},
                                  {"C", "folder"}, {"C/01.bmp", "new"}}));
  for (const char* name : {"A", "B", "C"}) fs::remove_all(Programs() / name);
  // Landed whole, it stays whole.
  landing({"A", "B", "C"});
  host::RemoveStaleImports(Programs().string());
  EXPECT_EQ(Tree(Programs()), (std::map<std::string, std::string>{
                                  {"A", "folder"}, {"A/01.bmp", "frame"},
                                  {"B", "folder"}, {"B/01.bmp", "frame"},
                                  {"C", "folder"}, {"C/01.bmp", "frame"}}));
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
