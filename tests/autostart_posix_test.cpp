// The autostart entry: the executable's path written so that desktops run exactly it, and the
// entry added and removed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/host/autostart.h"
#include "program_fixture.h"

namespace wisplet::testing {
namespace {

namespace fs = std::filesystem;

// Gives the text after "Exec=" up to the end of its line. The search starts with a line break, so
// the key cannot stand on the entry's first line, and the offset 6 skips that break and the five
// characters of the key.
std::string ExecLine(const std::string& entry) {
  const std::size_t start = entry.find("\nExec=");
  return entry.substr(start + 6, entry.find('\n', start + 1) - start - 6);
}

TEST(AutostartEntry, QuotesAPathAsTheExecRulesWant) {
  struct Case {
    std::string executable, folder, exec;
  };
  // A space brings quotes around the whole path, while "%" is doubled without them. A given folder
  // follows as a second argument, quoted on its own: the executable stays bare and only the
  // folder's path gets quotes.
  const Case cases[] = {
      {"/usr/bin/wisplet", "", "/usr/bin/wisplet"},
      {"/opt/my games/wisplet", "", "\"/opt/my games/wisplet\""},
      {"/opt/100%/wisplet", "", "/opt/100%%/wisplet"},
      // Inside quotes " ` $ \ are escaped, and the value's own escaping doubles each "\".
      {"/opt/a\"b$c\\d/wisplet", "", "\"/opt/a\\\\\"b\\\\$c\\\\\\\\d/wisplet\""},
      {"/usr/bin/wisplet", "/home/u/my pets", "/usr/bin/wisplet --folder \"/home/u/my pets\""},
      {"/opt/ねこ/wisplet", "", "/opt/ねこ/wisplet"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> entry = host::AutostartEntry(c.executable, c.folder);
    ASSERT_TRUE(entry) << c.executable;
    EXPECT_EQ(ExecLine(*entry), c.exec) << c.executable;
  }
  // A raw line break would end the Exec value in the middle of the path, so no entry is made.
  EXPECT_FALSE(host::AutostartEntry("/opt/a\nb/wisplet", ""));
  // 0x83 can only continue a UTF-8 character, yet here it stands where one must begin.
  EXPECT_FALSE(host::AutostartEntry("/opt/\x83\x5C/wisplet", ""));  // not UTF-8
}

TEST(Autostart, OnWritesTheEntryAndOffRemovesIt) {
  TempFolder config;
  // Neither "fresh" nor "autostart" exists yet, so the call has to create both folders.
  const fs::path entry = config.Fs() / "fresh" / "autostart" / "wisplet.desktop";
  const std::string home = (config.Fs() / "fresh").string();
  const host::AutostartResult on = host::SetAutostart(true, home, "/opt/w/wisplet", "");
  ASSERT_TRUE(on.ok) << on.message;
  EXPECT_NE(on.message.find(entry.string()), std::string::npos);
  std::ifstream in(entry);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  EXPECT_EQ(ExecLine(text), "/opt/w/wisplet");
  EXPECT_EQ(text.rfind("[Desktop Entry]\n", 0), 0u);
  // Again on: the entry is replaced, not doubled.
  ASSERT_TRUE(host::SetAutostart(true, home, "/usr/bin/wisplet", "").ok);
  std::ifstream again(entry);
  // ExecLine takes the first Exec line, so an entry appended behind the old one would still give
  // the old path here.
  EXPECT_EQ(ExecLine(std::string(std::istreambuf_iterator<char>(again), {})), "/usr/bin/wisplet");

  const host::AutostartResult off = host::SetAutostart(false, home, "/usr/bin/wisplet", "");
  EXPECT_TRUE(off.ok);
  EXPECT_FALSE(fs::exists(entry));
  // Switching off with no entry there succeeds too, but the message tells the two cases apart.
  const host::AutostartResult offAgain = host::SetAutostart(false, home, "/usr/bin/wisplet", "");
  EXPECT_TRUE(offAgain.ok);
  EXPECT_NE(offAgain.message, off.message);
}

}  // namespace
}  // namespace wisplet::testing
