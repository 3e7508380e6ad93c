// The program's includes point one way, by the layers the README's layout table gives; and the
// check that says so finds the faults it is there to find, in small trees made for it.
#include "include_layers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace wisplet::testing {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string, which holds no table.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the check on the real source tree. Quoted includes are looked up under src and then from
// the root, so both "top/a.h" and "assets/x.h" styles of path can be found. Comparing the whole
// list with an empty one makes a failure print the findings themselves.
TEST(ProgramIncludes, PointOneWayByTheReadmesLayers) {
  const fs::path root = WISPLET_SOURCE_DIR;
  const LayerTable table = ReadLayerTable(ReadText(root / "README.md"));
  // Stops here on an unreadable table: without its layers the check below would have nothing to
  // place the files by.
  ASSERT_EQ(table.error, "");
  const IncludeReport report = CheckIncludes(root, {"src", "assets"}, {"src", ""}, table.layers);
  EXPECT_EQ(report.findings, std::vector<std::string>{});
}

// A tree of files made for one case, removed afterwards.
class Tree {
 public:
  // mkdtemp replaces the six X's in place, so it needs a writable string of its own. The path it
  // returns points into that string and is copied into root_.
  Tree() {
    std::string pattern = (fs::temp_directory_path() / "wisplet-layers-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
  }
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  ~Tree() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  // A copy would hold the same root_, and the first of the two to go would remove the folder under
  // the other.
  Tree(const Tree&) = delete;
  Tree& operator=(const Tree&) = delete;

  // The path is taken from the tree's root, and its parent folders are made first because ofstream
  // makes none. The stream is a temporary, so the text is flushed and closed at the end of the
  // statement, before CheckIncludes reads it.
  void Add(const std::string& path, const std::string& text) {
    fs::create_directories((root_ / path).parent_path());
    std::ofstream(root_ / path, std::ios::binary) << text;
  }
  const fs::path& Root() const { return root_; }

 private:
  fs::path root_;
};

constexpr const char* kTable = R"(Some text before the table.

| Layer | Stands on | Files |
|---|---|---|
| `top`: the top | `mid` | `src/top/*` |
| `mid`: the middle | `low` | `src/mid/*` |
| `side`: beside the middle | `low` | `src/side/*` |
| `low`: the ground | | `src/low/*`, `src/mid/ground.*`, `src/mid/split.h` |

Text after it.
)";

// Builds a tree for each case and compares the findings word for word, so a change to a message in
// the check has to be made here too. In the first case src/top/a.cpp may include low/c.h although
// top names just mid: it reaches low through mid.
TEST(IncludeCheck, FindsIncludesThatPointUpOrAcrossAndCircles) {
  // The files are pairs of path and text, the path from the tree's root. An empty findings list
  // means that the includes are in order.
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> findings;
  };
  const std::vector<Case> cases = {
      {"down, beside and past the generated and system headers",
       {{"src/top/a.h", ""},
        {"src/top/a.cpp",
         "#include \"top/a.h\"\n#include <vector>\n  #  include \"mid/b.h\"\n"
         "#include \"low/c.h\"\n#include \"generated.h\"\n"},
        {"src/mid/b.h", "#include \"low/c.h\"\n"},
        {"src/low/c.h", ""},
        // The longest pattern places a file: this one stands in the ground.
        {"src/mid/ground.h", ""},
        {"src/low/c.cpp", "#include \"low/c.h\"\n#include \"mid/ground.h\"\n"}},
       {}},
      {"up",
       {{"src/mid/b.h", ""}, {"src/low/c.h", "#include \"mid/b.h\"\n"}},
       {"src/low/c.h (low) includes src/mid/b.h (mid), a layer low does not stand on"}},
      {"up by a path from the including file",
       {{"src/top/a.h", ""}, {"src/low/c.cpp", "#include \"../top/a.h\"\n"}},
       {"src/low/c.cpp (low) includes src/top/a.h (top), a layer low does not stand on"}},
      {"across to a layer beside",
       {{"src/side/d.h", ""}, {"src/mid/b.cpp", "#include \"side/d.h\"\n"}},
       {"src/mid/b.cpp (mid) includes src/side/d.h (side), a layer mid does not stand on"}},
      {"sources that use each other's headers",
       {{"src/mid/b.h", ""},
        {"src/mid/b.cpp", "#include \"mid/b.h\"\n#include \"mid/e.h\"\n"},
        {"src/mid/e.h", ""},
        {"src/mid/e.cpp", "#include \"mid/e.h\"\n#include \"mid/b.h\"\n"}},
       {}},
      {"a circle of headers",
       {{"src/mid/b.h", "#include \"mid/e.h\"\n"},
        {"src/mid/e.h", "#include \"mid/f.h\"\n"},
        {"src/mid/f.h", "#include \"mid/b.h\"\n"},
        {"src/mid/b.cpp", "#include \"mid/b.h\"\n"}},
       {"includes in a circle: src/mid/b.h -> src/mid/e.h -> src/mid/f.h -> src/mid/b.h"}},
      {"a file in no layer",
       {{"src/other/x.h", ""}},
       {"src/other/x.h stands in no layer"}},
      {"a header and its source in two layers",
       {{"src/mid/split.h", ""}, {"src/mid/split.cpp", "#include \"mid/split.h\"\n"}},
       {"src/mid/split.* stands in more than one layer: low, mid"}},
  };
  const LayerTable table = ReadLayerTable(kTable);
  ASSERT_EQ(table.error, "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh tree for each turn of the loop, removed at its end, so the files of one case cannot
    // show up in the next.
    Tree tree;
    for (const auto& [path, text] : c.files) tree.Add(path, text);
    const IncludeReport report = CheckIncludes(tree.Root(), {"src"}, {"src", ""}, table.layers);
    // The count guards the cases that expect no findings: they cannot pass because files were
    // overlooked.
    EXPECT_EQ(report.files, static_cast<int>(c.files.size()));
    EXPECT_EQ(report.findings, c.findings);
  }
}

// The tree is left empty, without even a src folder. A check that read nothing must not pass as
// one that found nothing wrong.
TEST(IncludeCheck, NoFilesIsAFinding) {
  Tree tree;
  const LayerTable table = ReadLayerTable(kTable);
  const IncludeReport report = CheckIncludes(tree.Root(), {"src"}, {"src"}, table.layers);
  // Stops the test before findings[0] is read from an empty list.
  ASSERT_EQ(report.findings.size(), 1u);
  // rfind with position 0 matches at the very start or not at all, so this tests the beginning of
  // the message and leaves the rest of it open.
  EXPECT_EQ(report.findings[0].rfind("no C++ files to check", 0), 0u) << report.findings[0];
}

// The layers keep the order of their rows, which is why low is at index 3. Its empty second cell
// gives an empty standsOn, and the words after a quoted name, as in "`top`: the top", are dropped.
TEST(LayerTable, ReadFromTheRowsUnderItsHeader) {
  const LayerTable table = ReadLayerTable(kTable);
  ASSERT_EQ(table.error, "");
  ASSERT_EQ(table.layers.size(), 4u);
  EXPECT_EQ(table.layers[0].name, "top");
  EXPECT_EQ(table.layers[0].standsOn, std::vector<std::string>{"mid"});
  EXPECT_EQ(table.layers[3].name, "low");
  EXPECT_EQ(table.layers[3].standsOn, std::vector<std::string>{});
  EXPECT_EQ(table.layers[3].patterns,
            (std::vector<std::string>{"src/low/*", "src/mid/ground.*", "src/mid/split.h"}));
}

// Each pair holds a table and the exact error it must give. In the third, a stands on b and b on
// a, so both names are known and the circle is what is left to refuse.
TEST(LayerTable, RefusesATableItCannotCheckBy) {
  const std::string header = "| Layer | Stands on | Files |\n|---|---|---|\n";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"| Layer | Files |\n|---|---|\n| `a` | `x/*` |\n",
       "no table with the header row | Layer | Stands on | Files |"},
      {header + "| `a` | `b` | `x/*` |\n", "layer a stands on b, which is no layer"},
      {header + "| `a` | `b` | `x/*` |\n| `b` | `a` | `y/*` |\n",
       "the layers stand on each other in a circle"},
      {header + "| `a` | | |\n", "layer a holds no `files`"},
      {header + "| `a` | | `x/*` |\n| `a` | | `y/*` |\n", "two layers named a"},
      {header + "| no name | | `x/*` |\n",
       "a row of the layer table without three cells and a `name`: | no name | | `x/*` |"},
  };
  for (const auto& [markdown, error] : cases) {
    SCOPED_TRACE(markdown);
    EXPECT_EQ(ReadLayerTable(markdown).error, error);
  }
}

}  // namespace
}  // namespace wisplet::testing
