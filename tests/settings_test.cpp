// The settings files on disk: where they lie, values read back trimmed, and writes that keep
// permissions, go through symbolic links, leave read-only files alone and no temporary behind.
#include "core/settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/ini_file.h"
#include "platform/host/files.h"
#include "program_fixture.h"

namespace wisplet {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_ino;
}

// Every temporary file a write could leave, anywhere below the folder.
std::vector<std::string> TempFilesBelow(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.path().string().ends_with(".wisplet-tmp")) found.push_back(entry.path().string());
  return found;
}

// A program folder of its own for every test, with a character folder "Neko".
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "wisplet-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    program_ = pattern;
    fs::create_directory(program_ / "Neko");
  }
  void TearDown() override {
    // Folders a test made read-only must be writable again to be removed.
    for (const auto& entry : fs::recursive_directory_iterator(program_))
      if (entry.symlink_status().type() == fs::file_type::directory) chmod(entry.path().c_str(), 0755);
    chmod(program_.c_str(), 0755);
    fs::remove_all(program_);
  }
  std::string Program() const { return program_.string(); }
  fs::path CharFile() const { return program_ / "Neko" / "WISPLET.ini"; }

  fs::path program_;
};

TEST(SettingsPaths, JoinTheProgramFolderWithoutADoubledSeparator) {
  struct PathCase {
    std::string program, folder, app, character;
  };
  const std::vector<PathCase> cases = {
      {"/", "Neko", "/WISPLET.ini", "/Neko/WISPLET.ini"},
      {"/opt/wisplet", "Neko", "/opt/wisplet/WISPLET.ini", "/opt/wisplet/Neko/WISPLET.ini"},
      {"/opt/wisplet/", "Neko", "/opt/wisplet/WISPLET.ini", "/opt/wisplet/Neko/WISPLET.ini"},
      {"/opt/wisplet", "跳ねる 猫", "/opt/wisplet/WISPLET.ini",
       "/opt/wisplet/跳ねる 猫/WISPLET.ini"},
      {"", "Neko", "/WISPLET.ini", "/Neko/WISPLET.ini"},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.program);
    EXPECT_EQ(AppSettingsPath(c.program), c.app);
    EXPECT_EQ(CharSettingsPath(c.program, c.folder), c.character);
  }
}

TEST_F(SettingsFiles, MissingFileSectionOrKeyReadsEmpty) {
  EXPECT_EQ(ReadAppSetting(Program(), "Setting", "Folder"), "");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "");
  EXPECT_EQ(ReadCharSetting(Program(), "NoSuchFolder", "Char", "Count"), "");
  testing::WriteFile(CharFile(), "[Char]\r\nCount=\r\n");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Other"), "");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Move", "Mode"), "");
}

TEST_F(SettingsFiles, WritesCreateTheFileAndReadBack) {
  WriteAppSetting(Program(), "Setting", "Folder", "Neko");
  WriteCharSetting(Program(), "Neko", "Char", "Count", "3");
  WriteCharSetting(Program(), "Neko", "Move", "Mode", "跳ねる");
  EXPECT_EQ(testing::ReadFile(program_ / "WISPLET.ini"), "[Setting]\r\nFolder=Neko\r\n");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Char]\r\nCount=3\r\n[Move]\r\nMode=\x92\xb5\x82\xcb\x82\xe9\r\n");
  EXPECT_EQ(ReadAppSetting(Program(), "Setting", "Folder"), "Neko");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Move", "Mode"), "跳ねる");
  EXPECT_TRUE(TempFilesBelow(program_).empty());
}

TEST_F(SettingsFiles, ValuesReadBackWithoutSurroundingSpaces) {
  WriteCharSetting(Program(), "Neko", "Anim", "Mode", "  普通  ");
  WriteCharSetting(Program(), "Neko", "Location", "Mode", " a  b ");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Anim]\r\nMode=  \x95\x81\x92\xca  \r\n[Location]\r\nMode= a  b \r\n");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Anim", "Mode"), "普通");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Location", "Mode"), "a  b");
  // Inside quotes the profile read keeps the spaces; the program's own trim drops them.
  testing::WriteFile(CharFile(), "[Char]\r\nCount=\"  3 \"\r\n");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "3");
}

TEST_F(SettingsFiles, EachCharacterFolderHasItsOwnFile) {
  fs::create_directory(program_ / "Inu");
  WriteCharSetting(Program(), "Neko", "Char", "Count", "3");
  WriteCharSetting(Program(), "Inu", "Char", "Count", "5");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "3");
  EXPECT_EQ(ReadCharSetting(Program(), "Inu", "Char", "Count"), "5");
  // A character folder the program folder's name could be mistaken for stays apart.
  EXPECT_EQ(ReadAppSetting(Program(), "Char", "Count"), "");
}

TEST_F(SettingsFiles, ProgramInTheRootFolder) {
  // The root folder itself cannot be used by a test; a program folder path ending in the
  // separator is what makes the difference, and it must give one separator only.
  WriteAppSetting(Program() + "/", "Setting", "Folder", "Neko");
  EXPECT_EQ(testing::ReadFile(program_ / "WISPLET.ini"), "[Setting]\r\nFolder=Neko\r\n");
  EXPECT_EQ(ReadAppSetting(Program() + "/", "Setting", "Folder"), "Neko");
  WriteCharSetting(Program() + "/", "Neko", "Char", "Count", "1");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "1");
}

TEST_F(SettingsFiles, ReplacingKeepsTheOtherLinesAndThePermissions) {
  const std::string before =
      "; hand-written\n[Char]\nCount = 1\n[Move]\nMode=\x90\xc3\x8e\x7e\n\x80\xff junk\n";
  testing::WriteFile(CharFile(), before);
  chmod(CharFile().c_str(), 0640);
  EXPECT_TRUE(IniWrite(CharFile().string(), "Char", "Count", "5"));
  EXPECT_EQ(testing::ReadFile(CharFile()),
            "; hand-written\n[Char]\nCount = 5\n[Move]\nMode=\x90\xc3\x8e\x7e\n\x80\xff junk\n");
  EXPECT_EQ(ModeOf(CharFile()), 0640u);
  EXPECT_TRUE(TempFilesBelow(program_).empty());
}

TEST_F(SettingsFiles, ReadOnlyFileIsLeftUntouched) {
  // No write bit for anyone is the read-only attribute; it holds for root as well.
  const std::string before = "[Char]\r\nCount=1\r\n";
  for (mode_t mode : {0444, 0400, 0000}) {
    SCOPED_TRACE(mode);
    testing::WriteFile(CharFile(), before);
    chmod(CharFile().c_str(), mode);
    EXPECT_FALSE(IniWrite(CharFile().string(), "Char", "Count", "5"));
    WriteCharSetting(Program(), "Neko", "Char", "Count", "5");
    chmod(CharFile().c_str(), 0644);
    EXPECT_EQ(testing::ReadFile(CharFile()), before);
    EXPECT_TRUE(TempFilesBelow(program_).empty());
  }
}

TEST_F(SettingsFiles, ReadOnlyFolderWritesInPlace) {
  // The folder refuses the temporary file (checked by its write bits, for root too), but the
  // file itself may be written: it is rewritten where it stands.
  testing::WriteFile(CharFile(), "[Char]\r\nCount=1\r\n[Move]\r\nMode=x\r\n");
  const ino_t inode = InodeOf(CharFile());
  chmod((program_ / "Neko").c_str(), 0555);
  EXPECT_TRUE(IniWrite(CharFile().string(), "Char", "Count", "5"));
  EXPECT_TRUE(IniWrite(CharFile().string(), "Move", "Mode", "m"));  // a shorter file
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Char]\r\nCount=5\r\n[Move]\r\nMode=m\r\n");
  EXPECT_EQ(InodeOf(CharFile()), inode);
  EXPECT_TRUE(TempFilesBelow(program_).empty());
  // No new file can go there.
  fs::create_directory(program_ / "Inu");
  chmod((program_ / "Inu").c_str(), 0555);
  EXPECT_FALSE(IniWrite((program_ / "Inu" / "WISPLET.ini").string(), "Char", "Count", "5"));
  EXPECT_FALSE(fs::exists(program_ / "Inu" / "WISPLET.ini"));
  // Nor into a folder that does not exist.
  EXPECT_FALSE(IniWrite((program_ / "Gone" / "WISPLET.ini").string(), "Char", "Count", "5"));
}

TEST_F(SettingsFiles, WritesThroughASymbolicLinkToItsTarget) {
  fs::create_directory(program_ / "shared");
  const fs::path target = program_ / "shared" / "real.ini";
  testing::WriteFile(target, "[Char]\r\nCount=1\r\n");
  chmod(target.c_str(), 0600);
  fs::create_symlink("../shared/real.ini", CharFile());
  WriteCharSetting(Program(), "Neko", "Char", "Count", "5");
  EXPECT_TRUE(fs::is_symlink(CharFile()));
  EXPECT_EQ(testing::ReadFile(target), "[Char]\r\nCount=5\r\n");
  EXPECT_EQ(ModeOf(target), 0600u);
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "5");
  EXPECT_TRUE(TempFilesBelow(program_).empty());

  // A link to a file that does not exist yet creates that file; a loop of links fails.
  fs::remove(target);
  WriteCharSetting(Program(), "Neko", "Char", "Count", "3");
  EXPECT_TRUE(fs::is_symlink(CharFile()));
  EXPECT_EQ(testing::ReadFile(target), "[Char]\r\nCount=3\r\n");
  fs::remove(CharFile());
  fs::create_symlink("WISPLET.ini", CharFile());
  EXPECT_FALSE(IniWrite(CharFile().string(), "Char", "Count", "3"));
}

TEST_F(SettingsFiles, StaleTemporaryFileIsRemovedByTheNextWrite) {
  const std::string temp = host::TempPathFor(CharFile().string());
  testing::WriteFile(CharFile(), "[Char]\r\nCount=1\r\n");
  chmod(CharFile().c_str(), 0604);
  // Left by an interrupted write: cut off, even unreadable.
  testing::WriteFile(temp, "[Char]\r\nCou");
  chmod(temp.c_str(), 0000);
  WriteCharSetting(Program(), "Neko", "Char", "Count", "5");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Char]\r\nCount=5\r\n");
  EXPECT_EQ(ModeOf(CharFile()), 0604u);
  EXPECT_TRUE(TempFilesBelow(program_).empty());

  // A write that changes nothing clears it too.
  testing::WriteFile(temp, "junk");
  WriteCharSetting(Program(), "Neko", "Char", "Count", "5");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Char]\r\nCount=5\r\n");
  EXPECT_TRUE(TempFilesBelow(program_).empty());

  // A link put where the temporary file goes is removed, never written through.
  const fs::path victim = program_ / "victim";
  testing::WriteFile(victim, "keep");
  fs::create_symlink(victim, temp);
  WriteCharSetting(Program(), "Neko", "Char", "Count", "3");
  EXPECT_EQ(testing::ReadFile(victim), "keep");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Char]\r\nCount=3\r\n");
  EXPECT_TRUE(TempFilesBelow(program_).empty());
}

TEST_F(SettingsFiles, SomethingElseAtTheTemporaryNameIsLeftAloneAndTheWriteGoesOn) {
  // A folder (unpacked from a pack, say) and then a named pipe where the temporary file goes:
  // the write takes the next name, and each thing keeps its place.
  const fs::path temp = host::TempPathFor(CharFile().string());
  fs::create_directory(temp);
  testing::WriteFile(temp / "inside.txt", "kept");
  const fs::path second = CharFile().string() + ".1.wisplet-tmp";
  ASSERT_EQ(mkfifo(second.c_str(), 0644), 0);
  WriteCharSetting(Program(), "Neko", "Char", "Count", "2");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "2");
  EXPECT_EQ(testing::ReadFile(temp / "inside.txt"), "kept");
  EXPECT_EQ(fs::status(second).type(), fs::file_type::fifo);

  // What a write killed at the other name left goes with the next write, as at the first name;
  // so does one from a time the folder was not there.
  const fs::path third = CharFile().string() + ".2.wisplet-tmp";
  testing::WriteFile(third, "[Char]\r\nCou");
  fs::remove(second);
  testing::WriteFile(second, "[Char]\r\nCo");
  WriteCharSetting(Program(), "Neko", "Char", "Count", "3");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Char]\r\nCount=3\r\n");
  EXPECT_FALSE(fs::exists(second));
  EXPECT_FALSE(fs::exists(third));
  fs::remove_all(temp);
  testing::WriteFile(third, "junk");
  WriteCharSetting(Program(), "Neko", "Char", "Count", "4");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Char]\r\nCount=4\r\n");
  EXPECT_FALSE(fs::exists(third));
}

TEST_F(SettingsFiles, SomethingOtherThanAFileIsNeitherReadNorReplaced) {
  fs::create_directory(CharFile());
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "");
  EXPECT_FALSE(IniWrite(CharFile().string(), "Char", "Count", "5"));
  EXPECT_TRUE(fs::is_directory(CharFile()));
  fs::remove(CharFile());
  ASSERT_EQ(mkfifo(CharFile().c_str(), 0644), 0);
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "");  // does not hang
  EXPECT_FALSE(IniWrite(CharFile().string(), "Char", "Count", "5"));
  EXPECT_TRUE(fs::is_fifo(CharFile()));
  EXPECT_TRUE(TempFilesBelow(program_).empty());
}

TEST_F(SettingsFiles, LineBreakInAValueFailsTheWrite) {
  testing::WriteFile(CharFile(), "[Setting]\r\nFolder=Neko\r\n");
  WriteCharSetting(Program(), "Neko", "Setting", "Folder", "Ne\nko");
  WriteCharSetting(Program(), "Neko", "Setting", "Folder", "Ne\rko");
  EXPECT_EQ(testing::ReadFile(CharFile()), "[Setting]\r\nFolder=Neko\r\n");
}

TEST_F(SettingsFiles, AValueIsHeldWhereItWouldReadBackTheSame) {
  // 255 half-width katakana: 255 bytes in code page 932, 765 in UTF-8.
  std::string katakana;
  for (int i = 0; i < 255; ++i) katakana += "ｱ";
  struct Case {
    const char* what;
    std::string file;  // the program settings file as it is; empty: none
    std::string value;
    bool held;
  };
  const Case cases[] = {
      {"a name, no file yet", "", "Neko", true},
      {"a line break", "", "Ne\nko", false},
      {"spaces around it, which the reading drops", "", " Neko", false},
      {"quotes around it, which the reading drops", "", "\"Neko\"", false},
      {"510 bytes", "", std::string(510, 'a'), true},
      {"511 bytes, one more than the reading takes", "", std::string(511, 'a'), false},
      {"short enough in a code page 932 file", "[Setting]\r\nFolder=Neko\r\n", katakana, true},
      {"too long in a UTF-8 file", "\xEF\xBB\xBF[Setting]\r\nFolder=Neko\r\n", katakana, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(program_ / "WISPLET.ini");
    if (!c.file.empty()) testing::WriteFile(program_ / "WISPLET.ini", c.file);
    EXPECT_EQ(AppSettingHolds(Program(), "Setting", "Folder", c.value), c.held);
    // Asking writes nothing.
    EXPECT_EQ(fs::exists(program_ / "WISPLET.ini"), !c.file.empty());
  }
}

TEST_F(SettingsFiles, FolderNameCodePage932CannotHoldTurnsTheFileIntoUtf8) {
  WriteAppSetting(Program(), "Setting", "Folder", "跳ねる");
  EXPECT_EQ(testing::ReadFile(program_ / "WISPLET.ini"), "[Setting]\r\nFolder=\x92\xb5\x82\xcb\x82\xe9\r\n");
  for (const std::string name : {"😀", "한", "跳ねる"}) {
    SCOPED_TRACE(name);
    WriteAppSetting(Program(), "Setting", "Folder", name);
    EXPECT_EQ(ReadAppSetting(Program(), "Setting", "Folder"), name);
  }
  // Once UTF-8, it stays so.
  EXPECT_EQ(testing::ReadFile(program_ / "WISPLET.ini"), "\xEF\xBB\xBF[Setting]\r\nFolder=跳ねる\r\n");
}

TEST_F(SettingsFiles, LargeFileKeepsEveryOtherByte) {
  std::string big;
  big.reserve(11 << 20);
  big += std::string(1 << 20, 'x') + "\r\n";  // a line of a megabyte
  for (int i = 0; big.size() < (10u << 20); ++i)
    big += "[S" + std::to_string(i) + "]\r\nKey=\x80\x81 value " + std::to_string(i) + "\r\n";
  const std::string before = big + "[Char]\r\nCount=1\r\n";
  testing::WriteFile(CharFile(), before);
  WriteCharSetting(Program(), "Neko", "Char", "Count", "5");
  const std::string after = testing::ReadFile(CharFile());
  EXPECT_TRUE(after == big + "[Char]\r\nCount=5\r\n");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "Char", "Count"), "5");
  EXPECT_EQ(ReadCharSetting(Program(), "Neko", "S7", "Key"), "");  // not code page 932
}

}  // namespace
}  // namespace wisplet
