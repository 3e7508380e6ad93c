// Settings files no one would write by hand, and ones the program may not write: the program
// starts with its defaults or with what can be read, and no byte of a file changes outside the
// lines the program writes; a read-only file, or one in a read-only program folder, stays as
// it was.
#include <functional>
#include <thread>

#include "e2e_characters.h"
#include "hostile_files.h"
#include "hostile_fixture.h"

namespace wisplet::hostile {
namespace {

// Character settings as the spawner writes them back for a file that lacked them.
const std::string kDefaultMove = Cp932("[Move]\r\nMode=静止\r\n");
const std::string kDefaultLocation = Cp932("[Location]\r\nMode=中心\r\n");
const std::string kDefaultAnim = Cp932("[Anim]\r\nMode=普通\r\n");

struct BadSettings {
  const char* name;
  std::string file;  // relative to the program folder
  std::string bytes;
  // What the program shows: characters of Alpha (32 x 32) or Beta (24 x 40).
  std::size_t count;
  int width, height;
  // The file afterwards.
  std::function<void(const std::string& before, const std::string& after)> check;
};

void PrintTo(const BadSettings& c, std::ostream* os) { *os << c.name; }

// Five megabytes of junk, a readable line, five more: the program's write of that line
// changes nothing else.
std::string Around(const std::string& lines) { return Junk(5 << 20, 1) + lines + Junk(5 << 20, 2); }

// The part of after that follows before, which must be unchanged at its start.
std::string Appended(const std::string& before, const std::string& after) {
  EXPECT_GE(after.size(), before.size());
  const bool kept = after.compare(0, before.size(), before) == 0;
  EXPECT_TRUE(kept) << "the bytes the program did not write changed";
  return kept ? after.substr(before.size()) : std::string();
}

std::vector<BadSettings> BadSettingsFiles() {
  return {
      // A stored name that matches no folder: Alpha is chosen and written over it in place.
      {"program_file_of_10_mb", "WISPLET.ini", Around("[Setting]\r\nFolder=Nope\r\n"), 1, 32, 32,
       [](const std::string&, const std::string& after) {
         EXPECT_TRUE(after == Around("[Setting]\r\nFolder=Alpha\r\n"))
             << "the file is no longer the same 10 MB around the written line";
       }},
      {"program_file_of_nul_bytes", "WISPLET.ini", std::string(65536, '\0'), 1, 32, 32,
       [](const std::string& before, const std::string& after) {
         const std::string added = Appended(before, after);
         EXPECT_EQ(e2e::SettingValue(added, "Setting", "Folder"), "Alpha") << "added: " << added;
       }},
      // A name that is no code page 932 text reads as no name; the line beside it stays.
      {"program_file_of_invalid_cp932", "WISPLET.ini",
       "[Setting]\r\nFolder=\x82\xFF\xFD\r\n[Other]\r\n\x81\x20=\xA0\xFE\xFF\x82\r\n", 1, 32, 32,
       [](const std::string&, const std::string& after) {
         EXPECT_EQ(after, "[Setting]\r\nFolder=Alpha\r\n[Other]\r\n\x81\x20=\xA0\xFE\xFF\x82\r\n");
       }},
      // A readable line among ten megabytes: Beta is the stored folder.
      {"program_file_of_10_mb_naming_beta", "WISPLET.ini", Around("[Setting]\r\nFolder=Beta\r\n"),
       1, 24, 40,
       [](const std::string& before, const std::string& after) {
         EXPECT_TRUE(after == before) << "the file changed";
       }},
      // Count 3 is read from the middle; the other settings are added at the end.
      {"character_file_of_10_mb", "Alpha/WISPLET.ini", Around("[Char]\r\nCount=3\r\n"), 3, 32, 32,
       [](const std::string& before, const std::string& after) {
         EXPECT_EQ(Appended(before, after), kDefaultMove + kDefaultLocation + kDefaultAnim);
       }},
      {"character_file_of_nul_bytes_then_a_count",  "Alpha/WISPLET.ini",
       std::string(4096, '\0') + "\r\n[Char]\r\nCount=5\r\n", 5, 32, 32,
       [](const std::string& before, const std::string& after) {
         EXPECT_EQ(Appended(before, after), kDefaultMove + kDefaultLocation + kDefaultAnim);
       }},
      {"character_file_of_nul_bytes", "Alpha/WISPLET.ini", std::string(4096, '\0'), 1, 32, 32,
       [](const std::string& before, const std::string& after) {
         const std::string added = Appended(before, after);
         EXPECT_EQ(e2e::SettingValue(added, "Char", "Count"), "1") << "added: " << added;
         EXPECT_EQ(e2e::SettingValue(added, "Anim", "Mode"), Cp932("普通")) << "added: " << added;
       }},
      // The motion mode is no code page 932 text: the default goes over it, in place.
      {"character_file_of_invalid_cp932", "Alpha/WISPLET.ini",
       "[Char]\r\nCount=3\r\n[Move]\r\nMode=\x82\xFF\r\n[Junk]\r\n\xFD\xFE=\x81\r\n", 3, 32, 32,
       [](const std::string&, const std::string& after) {
         EXPECT_EQ(after, "[Char]\r\nCount=3\r\n" + kDefaultMove + "[Junk]\r\n\xFD\xFE=\x81\r\n" +
                              kDefaultLocation + kDefaultAnim);
       }},
  };
}

class BadSettingsTest : public HostileTest, public ::testing::WithParamInterface<BadSettings> {};

TEST_P(BadSettingsTest, ProgramStartsAndTheFileKeepsWhatItDidNotWrite) {
  const BadSettings& c = GetParam();
  Folder().AddCharacter("Alpha", e2e::AlphaFrames());
  Folder().AddCharacter("Beta", e2e::BetaFrames());
  Folder().WriteFile(c.file, c.bytes);
  StartProgram();
  EXPECT_EQ(SettledCharacters(c.count, c.width, c.height).size(), c.count);
  EXPECT_TRUE(ProgramRunning());
  // A few copies of the file at most, whatever its size.
  const std::int64_t peak = PeakMemoryKb();
  RecordProperty("peak_kb", std::to_string(peak));
  EXPECT_LT(peak, 150 * 1024) << "the program held " << peak / 1024 << " MB";
  const std::optional<std::string> after = Folder().ReadFile(c.file);
  ASSERT_TRUE(after.has_value()) << "the file is gone";
  c.check(c.bytes, *after);
  // No temporary file of a write is left beside it.
  for (const auto& [name, state] : Folder().Files())
    EXPECT_EQ(name.find(".wisplet-tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(Files, BadSettingsTest, ::testing::ValuesIn(BadSettingsFiles()),
                         [](const ::testing::TestParamInfo<BadSettings>& info) {
                           return std::string(info.param.name);
                         });

// Files and folders the program may not write (no write bit for anyone).
struct ReadOnlyCase {
  const char* name;
  const char* readOnly;  // the file or folder made read-only
  std::string programFile;    // the program settings file before the start; none when empty
  std::string characterFile;  // Alpha's settings file before the start; none when empty
  std::size_t count;
  // The program settings file afterwards; nothing when it must not exist.
  std::optional<std::string> programFileAfter;
  // Whether the spawner wrote Alpha's settings file, as it does wherever it may.
  bool characterFileWritten = true;
};

void PrintTo(const ReadOnlyCase& c, std::ostream* os) { *os << c.name; }

class ReadOnlyTest : public HostileTest, public ::testing::WithParamInterface<ReadOnlyCase> {};

TEST_P(ReadOnlyTest, ProgramRunsAndLeavesTheFileAlone) {
  const ReadOnlyCase& c = GetParam();
  Folder().AddCharacter("Alpha", e2e::AlphaFrames());
  if (!c.programFile.empty()) Folder().WriteFile("WISPLET.ini", c.programFile);
  if (!c.characterFile.empty()) Folder().WriteFile("Alpha/WISPLET.ini", c.characterFile);
  PlaceProgram();
  // Stamps that a rewrite of the same bytes would change.
  std::this_thread::sleep_for(milliseconds(20));
  MakeReadOnly(c.readOnly);
  const auto before = Folder().Files();
  StartProgram();
  EXPECT_EQ(SettledCharacters(c.count, 32, 32).size(), c.count);
  EXPECT_TRUE(ProgramRunning());
  const auto after = Folder().Files();
  if (before.count(c.readOnly) != 0) {
    ASSERT_EQ(after.count(c.readOnly), 1u) << "the read-only file is gone";
    EXPECT_TRUE(after.at(c.readOnly) == before.at(c.readOnly)) << "the read-only file was touched";
  }
  EXPECT_EQ(Folder().ReadFile("WISPLET.ini"), c.programFileAfter);
  if (c.characterFileWritten) {
    EXPECT_EQ(e2e::SettingValue(Folder().ReadFile("Alpha/WISPLET.ini").value_or(""), "Anim", "Mode"),
              Cp932("普通"));
  }
  for (const auto& [name, state] : after)
    EXPECT_EQ(name.find(".wisplet-tmp"), std::string::npos) << name;
}

INSTANTIATE_TEST_SUITE_P(
    Permissions, ReadOnlyTest,
    ::testing::Values(
        // The stored name matches no folder, so the program would write Alpha over it.
        ReadOnlyCase{"program_file", "WISPLET.ini", "[Setting]\r\nFolder=Nope\r\n", "", 1,
                     "[Setting]\r\nFolder=Nope\r\n"},
        // Count 3 is read; the defaults the spawner would add are not.
        ReadOnlyCase{"character_file", "Alpha/WISPLET.ini", "", "[Char]\r\nCount=3\r\n", 3,
                     "[Setting]\r\nFolder=Alpha\r\n", false},
        // No settings file can be made in it; the character folder below stays writable.
        ReadOnlyCase{"program_folder", ".", "", "", 1, std::nullopt},
        // The file itself may be written, so the write goes in place.
        ReadOnlyCase{"program_folder_with_a_writable_file", ".", "[Setting]\r\nFolder=Nope\r\n", "",
                     1, "[Setting]\r\nFolder=Alpha\r\n"}),
    [](const ::testing::TestParamInfo<ReadOnlyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace wisplet::hostile
