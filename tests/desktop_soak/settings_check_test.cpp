// The soak's settings check: what the program writes and what the user had there pass; a file
// that lost, gained or changed what it should not have, or no longer reads back, does not.
#include <gtest/gtest.h>

#include "e2e_program.h"
#include "settings_check.h"

namespace wisplet::desktopsoak {
namespace {

// Feeds CheckSettingsFile small settings files written out in the tests, with one fixed set of
// program keys. One test expects no problems from sound files; the other damages a file in one way
// per case and looks for the matching words in the problems found.
const ProgramKeys kKeys = {{{"Char", "Count"}, {"1", "3", "5"}},
                           {{"Move", "Mode"}, {"静止", "跳ねる"}}};
// Count belongs to the program's keys and Artist does not, so one file exercises both rules. The
// text is encoded because ReadSettings decodes code page 932.
const std::string kBefore = e2e::Cp932("[Char]\r\nCount=3\r\n[Notes]\r\nArtist=作者\r\n");

// Passing nullopt stands for a file that does not exist, at the end for the first argument and at
// the start for the last.
std::vector<std::string> Check(const std::optional<std::string>& after,
                               const std::map<SectionKey, std::string>& expected = {},
                               const std::optional<std::string>& before = kBefore) {
  return CheckSettingsFile("Pip/WISPLET.ini", before, after, kKeys, expected);
}

TEST(SoakSettingsCheck, PassesWhatTheProgramWroteBesideWhatWasThere) {
  EXPECT_TRUE(Check(kBefore).empty());
  // Count moves from 3 to the expected 5 and Move is new, both within kKeys, while Artist stays as
  // it was.
  EXPECT_TRUE(Check(e2e::Cp932("[Char]\r\nCount=5\r\n[Notes]\r\nArtist=作者\r\n[Move]\r\n"
                               "Mode=跳ねる\r\n"),
                    {{{"Char", "Count"}, "5"}})
                  .empty());
  // A folder the program first wrote into.
  EXPECT_TRUE(Check(e2e::Cp932("[Move]\nMode=静止\n"), {}, std::nullopt).empty());
  // With no file at either end and nothing expected, there is nothing to report.
  EXPECT_TRUE(Check(std::nullopt, {}, std::nullopt).empty());
}

TEST(SoakSettingsCheck, FindsEveryKindOfDamage) {
  struct Case {
    const char* what;
    std::optional<std::string> after;
    std::map<SectionKey, std::string> expected;
    const char* found;  // part of the problem's text
  };
  // A case may raise further problems beside its own: the undecodable bytes, where 0x82 needs a
  // second byte that a line feed cannot be, also make Count and Artist count as lost.
  const Case cases[] = {
      {"a user's value changed", e2e::Cp932("[Char]\nCount=3\n[Notes]\nArtist=誰か\n"), {},
       "changed from 作者 to 誰か"},
      {"a user's key lost", e2e::Cp932("[Char]\nCount=3\n"), {}, "lost [Notes] Artist"},
      {"a key nobody wrote", e2e::Cp932("[Char]\nCount=3\nSpeed=9\n[Notes]\nArtist=作者\n"), {},
       "which nobody wrote"},
      {"a value the program never writes",
       e2e::Cp932("[Char]\nCount=4\n[Notes]\nArtist=作者\n"), {}, "no value the program writes"},
      {"not the value chosen last", kBefore, {{{"Char", "Count"}, "1"}}, "where 1 was chosen"},
      {"a chosen key never written", kBefore, {{{"Move", "Mode"}, "静止"}}, "never got [Move]"},
      {"a key twice", e2e::Cp932("[Char]\nCount=3\nCount=5\n[Notes]\nArtist=作者\n"), {},
       "the key comes twice"},
      {"a section twice", e2e::Cp932("[Char]\nCount=3\n[Notes]\nArtist=作者\n[Char]\n"), {},
       "the section comes twice"},
      {"a broken line", e2e::Cp932("[Char]\nCount=3\n[Notes]\nArtist=作者\nCou\n"), {},
       "neither a section nor a key"},
      {"bytes that are no code page 932", std::string("[Char]\nCount=3\x82\n"), {},
       "is not code page 932"},
      {"the file gone", std::nullopt, {}, "is gone"},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> problems = Check(c.after, c.expected);
    std::string all;
    for (const std::string& p : problems) all += p + "\n";
    // Searching the joined text lets the expected problem stand anywhere among the others.
    EXPECT_NE(all.find(c.found), std::string::npos) << c.what << ":\n" << all;
    // With position 0, rfind matches only at the very start, so this asks that the first problem
    // names the file.
    EXPECT_EQ(all.rfind("Pip/WISPLET.ini", 0), 0u) << c.what;
  }
  // Kept out of the table because a Case has no field for the file at the start, and this needs
  // none there.
  EXPECT_FALSE(Check(std::nullopt, {{{"Char", "Count"}, "1"}}, std::nullopt).empty());
}

}  // namespace
}  // namespace wisplet::desktopsoak
