// A settings write killed at any moment leaves the old file or the new one, never a cut or
// mixed one, and the next write clears the temporary file the killed one left.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/ini_file.h"
#include "platform/host/files.h"
#include "program_fixture.h"

namespace wisplet {
namespace {

namespace fs = std::filesystem;

// A character settings file as a user might keep it: a block of notes, the four sections.
std::string RealisticFile() {
  std::string notes;
  for (int i = 0; i < 40; ++i)
    notes += "; note " + std::to_string(i) + ": \x92\xb5\x82\xcb\x82\xe9 moves fastest\r\n";
  return notes + "[Char]\r\nCount=3\r\n[Move]\r\nMode=\x90\xc3\x8e\x7e\r\n[Location]\r\nMode="
                 "\x92\x86\x90\x53\r\n[Anim]\r\nMode=\x95\x81\x92\xca\r\n";
}

TEST(SettingsCrash, KilledWriterLeavesTheOldOrTheNewFile) {
  std::string pattern = (fs::temp_directory_path() / "wisplet-crash-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const std::string path = (folder / "WISPLET.ini").string();
  const std::string temp = host::TempPathFor(path);

  // Two values of different lengths, so that a cut or a mix of the two files cannot pass for
  // either of them.
  const std::string valueA = "跳ねる " + std::string(700, 'a');
  const std::string valueB = "浮遊 " + std::string(1300, 'b');
  const std::string contentA = IniWriteText(RealisticFile(), "Move", "Mode", valueA).value();
  const std::string contentB = IniWriteText(RealisticFile(), "Move", "Mode", valueB).value();
  ASSERT_NE(contentA, contentB);
  std::ofstream(path, std::ios::binary) << RealisticFile();
  ASSERT_TRUE(IniWrite(path, "Move", "Mode", valueA));
  ASSERT_TRUE(testing::ReadFile(path) == contentA);

  std::mt19937 random(7);
  std::uniform_int_distribution<int> delayUs(0, 3000);
  int killedMidWrite = 0;  // kills that left a temporary file
  int changed = 0;         // kills after which the child had replaced the file
  constexpr int kKills = 1200;
  for (int round = 0; round < kKills; ++round) {
    const std::string before = testing::ReadFile(path);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Writes the other content, then back, for as long as it lives.
      for (bool toB = before == contentA;; toB = !toB)
        IniWrite(path, "Move", "Mode", toB ? valueB : valueA);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string after = testing::ReadFile(path);
    ASSERT_TRUE(after == contentA || after == contentB)
        << "round " << round << ": a file of " << after.size() << " bytes";
    if (after != before) ++changed;
    if (fs::exists(fs::symlink_status(temp))) ++killedMidWrite;

    // The next write takes over whatever the killed one left.
    const bool toB = after == contentA;
    ASSERT_TRUE(IniWrite(path, "Move", "Mode", toB ? valueB : valueA));
    ASSERT_TRUE(testing::ReadFile(path) == (toB ? contentB : contentA)) << "round " << round;
    ASSERT_FALSE(fs::exists(fs::symlink_status(temp))) << "round " << round;
  }
  // The kills did land in the middle of writes, and between them.
  EXPECT_GT(killedMidWrite, 0);
  EXPECT_GT(changed, 0);
  RecordProperty("KilledMidWrite", killedMidWrite);
  RecordProperty("ChangedByChild", changed);
  fs::remove_all(folder);
}

TEST(SettingsCrash, TwoWritersAtOnceNeverMixTheirFiles) {
  // Two copies of the program sharing a folder: each write is whole, though one may undo the
  // other's (nothing is locked between a read and its write).
  std::string pattern = (fs::temp_directory_path() / "wisplet-crash-XXXXXX").string();
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const std::string path = (folder / "WISPLET.ini").string();
  const std::string temp = host::TempPathFor(path);
  // A word and a long run of one letter. Appended, not prepended: GCC 12 warns falsely
  // (-Wrestrict) about a literal put before a string.
  const auto value = [](std::string word, std::size_t length, char letter) {
    word.append(length, letter);
    return word;
  };
  const std::string values[2][2] = {{value("1", 900, 'a'), value("3", 1500, 'b')},
                                    {value("静止", 1100, 'c'), value("浮遊", 600, 'd')}};
  std::ofstream(path, std::ios::binary) << RealisticFile();
  ASSERT_TRUE(IniWrite(path, "Char", "Count", values[0][0]));
  ASSERT_TRUE(IniWrite(path, "Move", "Mode", values[1][0]));
  std::vector<std::string> possible;
  for (const std::string& count : values[0])
    for (const std::string& mode : values[1])
      possible.push_back(IniWriteText(IniWriteText(RealisticFile(), "Char", "Count", count).value(),
                                      "Move", "Mode", mode)
                             .value());

  std::mt19937 random(11);
  std::uniform_int_distribution<int> delayUs(0, 5000);
  for (int round = 0; round < 300; ++round) {
    pid_t children[2];
    for (int which = 0; which < 2; ++which) {
      children[which] = fork();
      ASSERT_GE(children[which], 0);
      if (children[which] == 0) {
        for (int i = 0;; ++i)
          IniWrite(path, which == 0 ? "Char" : "Move", which == 0 ? "Count" : "Mode",
                   values[which][i % 2]);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    for (pid_t child : children) kill(child, SIGKILL);
    for (pid_t child : children) ASSERT_EQ(waitpid(child, nullptr, 0), child);
    const std::string after = testing::ReadFile(path);
    ASSERT_TRUE(std::find(possible.begin(), possible.end(), after) != possible.end())
        << "round " << round << ": a file of " << after.size() << " bytes";
    ASSERT_TRUE(IniWrite(path, "Char", "Count", values[0][round % 2]));
    ASSERT_FALSE(fs::exists(fs::symlink_status(temp))) << "round " << round;
  }
  fs::remove_all(folder);
}

}  // namespace
}  // namespace wisplet
