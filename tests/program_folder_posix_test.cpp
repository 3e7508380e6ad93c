// The per-user program folder of an installed copy: made at the first start, the shipped
// characters as folders of links kept up to date, and what the user made or changed left alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/ini_file.h"
#include "core/settings.h"
#include "platform/host/program_folder.h"
#include "platform/host/xdg.h"
#include "program_fixture.h"

namespace wisplet::testing {
namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// An installed copy under sandbox/usr (bin/wisplet beside share/wisplet) and a home.
class UserFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    Write(Shared() / "Pip" / "01.bmp", "pip 1");
    Write(Shared() / "Pip" / "02.bmp", "pip 2");
    Write(Shared() / "Wisp" / "01.gif", "wisp 1");
  }
  fs::path Install() const { return sandbox.Fs() / "usr"; }
  fs::path Shared() const {
    return fs::path(host::SharedCharactersFolder((Install() / "bin").string()));
  }
  fs::path Folder() const { return sandbox.Fs() / "home" / ".local" / "share" / "wisplet"; }
  host::PreparedFolder Prepare() const {
    return host::PrepareUserFolder(Folder().string(), Shared().string());
  }
  TempFolder sandbox;
};

TEST_F(UserFolder, TheFirstStartMakesAFolderOfLinksForEachShippedCharacter) {
  const host::PreparedFolder prepared = Prepare();
  ASSERT_TRUE(prepared.usable) << prepared.error;
  EXPECT_EQ(prepared.made, (std::vector<std::string>{"Pip", "Wisp"}));
  EXPECT_TRUE(prepared.warnings.empty());
  EXPECT_TRUE(fs::is_directory(fs::symlink_status(Folder() / "Pip")));
  EXPECT_EQ(fs::read_symlink(Folder() / "Pip" / "02.bmp"), Shared() / "Pip" / "02.bmp");
  EXPECT_EQ(Read(Folder() / "Wisp" / "01.gif"), "wisp 1");
  // The character's settings file is written into its own folder, not into the install.
  WriteCharSetting(Folder().string(), "Pip", "Char", "Count", "3");
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Folder() / "Pip" / "WISPLET.ini")));
  EXPECT_FALSE(fs::exists(Shared() / "Pip" / "WISPLET.ini"));
  EXPECT_EQ(IniRead(AppSettingsPath(Folder().string()), host::kShippedSection, "Pip"), "Made");
}

TEST_F(UserFolder, LinksFollowTheInstalledFilesAndKeepTheUsersSettings) {
  ASSERT_TRUE(Prepare().usable);
  WriteCharSetting(Folder().string(), "Pip", "Char", "Count", "5");
  // A package update: a frame added, one dropped; the user replaced another with a file.
  Write(Shared() / "Pip" / "03.bmp", "pip 3");
  fs::remove(Shared() / "Pip" / "01.bmp");
  fs::remove(Folder() / "Wisp" / "01.gif");
  Write(Folder() / "Wisp" / "01.gif", "my own frame");
  const host::PreparedFolder again = Prepare();
  ASSERT_TRUE(again.usable);
  EXPECT_TRUE(again.made.empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() / "Pip" / "01.bmp")));
  EXPECT_EQ(Read(Folder() / "Pip" / "03.bmp"), "pip 3");
  EXPECT_EQ(ReadCharSetting(Folder().string(), "Pip", "Char", "Count"), "5");
  EXPECT_EQ(Read(Folder() / "Wisp" / "01.gif"), "my own frame");
}

TEST_F(UserFolder, LinksMoveWithAnInstallUnpackedElsewhere) {
  ASSERT_TRUE(Prepare().usable);
  const fs::path moved = sandbox.Fs() / "opt" / "usr";
  fs::create_directories(moved.parent_path());
  fs::rename(Install(), moved);
  const fs::path shared = host::SharedCharactersFolder((moved / "bin").string());
  ASSERT_TRUE(host::PrepareUserFolder(Folder().string(), shared.string()).usable);
  EXPECT_EQ(fs::read_symlink(Folder() / "Pip" / "01.bmp"), shared / "Pip" / "01.bmp");
  EXPECT_EQ(Read(Folder() / "Pip" / "01.bmp"), "pip 1");
}

TEST_F(UserFolder, ADeletedShippedFolderIsNotMadeAgain) {
  ASSERT_TRUE(Prepare().usable);
  fs::remove_all(Folder() / "Wisp");
  const host::PreparedFolder again = Prepare();
  EXPECT_TRUE(again.made.empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() / "Wisp")));
}

TEST_F(UserFolder, WhatTheUserMadeUnderAShippedNameIsNeverTouched) {
  // A folder of the user's own, a file and a link where the shipped folders would be.
  Write(Folder() / "Pip" / "01.bmp", "the user's pip");
  Write(Folder() / "Wisp", "a file");
  const host::PreparedFolder prepared = Prepare();
  ASSERT_TRUE(prepared.usable);
  EXPECT_TRUE(prepared.made.empty());
  EXPECT_EQ(Read(Folder() / "Pip" / "01.bmp"), "the user's pip");
  EXPECT_FALSE(fs::exists(Folder() / "Pip" / "02.bmp"));
  EXPECT_EQ(Read(Folder() / "Wisp"), "a file");
  // Not recorded either: were the user to remove theirs, the shipped one would come.
  EXPECT_EQ(IniRead(AppSettingsPath(Folder().string()), host::kShippedSection, "Pip"), "");
  // A link of the user's own inside a shipped folder stays, even a dangling one.
  fs::remove_all(Folder() / "Pip");
  fs::remove(Folder() / "Wisp");
  ASSERT_EQ(Prepare().made.size(), 2u);
  fs::remove(Folder() / "Pip" / "02.bmp");
  fs::create_symlink(sandbox.Fs() / "gone.bmp", Folder() / "Pip" / "02.bmp");
  Prepare();
  EXPECT_EQ(fs::read_symlink(Folder() / "Pip" / "02.bmp"), sandbox.Fs() / "gone.bmp");
}

TEST_F(UserFolder, ASettingsFileShippedWithACharacterIsNotLinked) {
  // A link would carry the user's writes to a read-only file, where they would be lost.
  Write(Shared() / "Pip" / "WISPLET.ini", "[Char]\r\nCount=3\r\n");
  ASSERT_TRUE(Prepare().usable);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() / "Pip" / "WISPLET.ini")));
}

TEST_F(UserFolder, AFolderThatCannotBeMadeIsReported) {
  Write(sandbox.Fs() / "home" / ".local", "a file where a folder should be");
  const host::PreparedFolder prepared = Prepare();
  EXPECT_FALSE(prepared.usable);
  EXPECT_NE(prepared.error.find(".local"), std::string::npos) << prepared.error;
}

TEST_F(UserFolder, OnlyTheInstallsMarkerMakesAnInstalledCopy) {
  const std::string bin = (Install() / "bin").string();
  EXPECT_FALSE(host::IsInstalledCopy(bin));  // characters beside it are no proof
  fs::create_directories(Install() / "share" / "wisplet" / host::kInstalledMarker);
  EXPECT_FALSE(host::IsInstalledCopy(bin));  // a folder is no marker
  fs::remove(Install() / "share" / "wisplet" / host::kInstalledMarker);
  Write(Install() / "share" / "wisplet" / host::kInstalledMarker, "");
  EXPECT_TRUE(host::IsInstalledCopy(bin));
}

TEST(XdgBaseFolder, TakesAnAbsoluteValueElseTheDefaultUnderHome) {
  struct Case {
    const char* value;
    const char* home;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"/data/", "/home/u", "/data"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {"", "/home/u/", "/home/u/.local/share"},
      {"relative/data", "/home/u", "/home/u/.local/share"},
      {nullptr, "/", "/.local/share"},
      {nullptr, "relative", std::nullopt},
      {nullptr, nullptr, std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(host::XdgBaseFolder(c.value, c.home, "/.local/share"), c.expected)
        << (c.value ? c.value : "(unset)") << " " << (c.home ? c.home : "(unset)");
}

}  // namespace
}  // namespace wisplet::testing
