// The Debian package: what it installs and where, what it depends on, and what Debian's own
// checkers say of it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "install_support.h"

namespace wisplet::install {
namespace {

namespace fs = std::filesystem;

TEST(Package, InstallsTheProgramWithItsDataMenuEntryIconsAndManual) {
  ScratchRoot root;
  ASSERT_TRUE(root.Ok()) << "no package at " << WISPLET_PACKAGE_FOLDER;
  const fs::path usr = root.Path() / "usr";
  std::vector<fs::path> expected = {
      "bin/wisplet",
      "share/wisplet/installed",
      "share/wisplet/characters/Pip/01.bmp",
      "share/wisplet/characters/Wisp/01.gif",
      "share/applications/invalid.wisplet.wisplet.desktop",
      "share/metainfo/invalid.wisplet.wisplet.metainfo.xml",
      "share/man/man6/wisplet.6.gz",
      "share/doc/wisplet/copyright",
      "share/doc/wisplet/changelog.gz",
  };
  for (int size : {16, 24, 32, 48, 64, 128, 256})
    expected.push_back("share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                       "/apps/wisplet.png");
  for (const fs::path& file : expected) EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
  EXPECT_EQ(fs::status(usr / "bin/wisplet").permissions() & fs::perms::others_exec,
            fs::perms::others_exec);
  // The drawing module, loaded at the first menu, in the package's private library folder;
  // a shared object, not a program.
  const fs::path module = usr / WISPLET_PRIVATE_LIBRARY_DIR / "wisplet-drawing.so";
  EXPECT_TRUE(fs::is_regular_file(module)) << module;
  EXPECT_EQ(fs::status(module).permissions() & fs::perms::owner_exec, fs::perms::none);
  // The characters' notes for developers stay in the source tree.
  EXPECT_FALSE(fs::exists(usr / "share/wisplet/characters/README.md"));
}

TEST(Package, DependsOnItsLibrariesAndOnTheFontsItsMenuAndDialogUse) {
  const fs::path package = PackageFile();
  ASSERT_FALSE(package.empty());
  const Finished depends = RunToEnd({"dpkg-deb", "-f", package.string(), "Depends"});
  ASSERT_EQ(depends.status, 0) << depends.output;
  // The menu and the dialogs are drawn with cairo and pango, the pictures read by GdkPixbuf
  // (its BMP, ICO and GIF loaders come with its library package); fontconfig comes with pango.
  // Both backends are in the executable: xcb's libraries and Wayland's client library.
  for (const char* name : {"fonts-ipafont-gothic", "fonts-ipafont-mincho", "fonts-liberation2",
                           "libcairo2", "libpango-1.0-0", "libpangocairo-1.0-0",
                           "libgdk-pixbuf-2.0-0", "libxcb-shape0", "libwayland-client0",
                           "libarchive13", "libc6"})
    EXPECT_NE(depends.output.find(name), std::string::npos) << name << " in " << depends.output;
  EXPECT_EQ(depends.output.find("libqt"), std::string::npos) << depends.output;
  const Finished section = RunToEnd({"dpkg-deb", "-f", package.string(), "Section"});
  EXPECT_EQ(section.output, "x11\n");
}

// The lines of a checker's output that are errors or warnings.
std::string Complaints(const std::string& output) {
  std::istringstream lines(output);
  std::string line, found;
  while (std::getline(lines, line))
    if (line.starts_with("E:") || line.starts_with("W:")) found += line + "\n";
  return found;
}

TEST(Package, PassesTheDesktopEntryMetainfoAndPackageCheckers) {
  ScratchRoot root;
  ASSERT_TRUE(root.Ok());
  const fs::path share = root.Path() / "usr/share";
  const Finished desktop =
      RunToEnd({"desktop-file-validate", (share / "applications/invalid.wisplet.wisplet.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");
  const Finished metainfo =
      RunToEnd({"appstreamcli", "validate", "--no-net",
                (share / "metainfo/invalid.wisplet.wisplet.metainfo.xml").string()});
  EXPECT_EQ(metainfo.status, 0) << metainfo.output;
  EXPECT_EQ(Complaints(metainfo.output), "") << metainfo.output;
  const Finished lintian = RunToEnd({"lintian", PackageFile().string()});
  EXPECT_EQ(lintian.status, 0) << lintian.output;
  EXPECT_EQ(Complaints(lintian.output), "");
  Finished manual =
      RunToEnd({"man", "--warnings", "-l", "-Tutf8", (share / "man/man6/wisplet.6.gz").string()});
  EXPECT_EQ(manual.status, 0);
  // The terminal's bold and underline come as a character, a backspace and a character.
  std::string text;
  for (char c : manual.output) {
    if (c == '\b' && !text.empty()) text.pop_back();
    else text += c;
  }
  EXPECT_NE(text.find("import pack.zip"), std::string::npos) << text;
  EXPECT_EQ(text.find("warning"), std::string::npos) << text;
}

}  // namespace
}  // namespace wisplet::install
