// Reading the layer table and the files' includes, and checking the direction of each include.
#include "include_layers.h"

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace wisplet::testing {
namespace {

namespace fs = std::filesystem;

// Checks that source files include one another only in the directions a Markdown layer table
// allows. ReadLayerTable turns the table's rows into layers and stops at the first defect,
// described in the table's error. CheckIncludes lists the C++ files under the given folders,
// assigns each to a layer by file pattern, resolves quoted includes to listed files and collects
// findings as text. Both depend on Reach, whose empty result stands for a circle among the layers.
// Circles then examines the include graph itself, whatever the layers say.
std::string_view Trim(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The cells of a table row "| a | b |", trimmed.
std::vector<std::string> Cells(std::string_view row) {
  row = Trim(row);
  // The outer bars go first, so that splitting adds no empty cell at either end. A blank line
  // still gives one empty cell, so callers can read cells[0] unchecked.
  if (row.size() >= 2 && row.front() == '|') row.remove_prefix(1);
  if (!row.empty() && row.back() == '|') row.remove_suffix(1);
  std::vector<std::string> cells;
  std::size_t start = 0;
  for (;;) {
    const std::size_t bar = row.find('|', start);
    cells.emplace_back(Trim(row.substr(start, bar == std::string_view::npos ? bar : bar - start)));
    if (bar == std::string_view::npos) return cells;
    start = bar + 1;
  }
}

// The `quoted` words of a cell.
std::vector<std::string> Quoted(std::string_view cell) {
  std::vector<std::string> words;
  for (std::size_t open = cell.find('`'); open != std::string_view::npos;) {
    const std::size_t close = cell.find('`', open + 1);
    // An opening backtick without a partner ends the scan: "`a` and `b" gives only a.
    if (close == std::string_view::npos) break;
    words.emplace_back(cell.substr(open + 1, close - open - 1));
    open = cell.find('`', close + 1);
  }
  return words;
}

std::string Join(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

bool IsSeparatorRow(const std::vector<std::string>& cells) {
  // An empty cell disqualifies the row, so a row of blank cells is treated as data and not as the
  // ruling under the header.
  return std::all_of(cells.begin(), cells.end(), [](const std::string& cell) {
    return !cell.empty() && cell.find_first_not_of("-: ") == std::string::npos;
  });
}

// Every layer with the layers it may include: itself and all it stands on, however far down.
// Empty when the layers stand on each other in a circle.
std::map<std::string, std::set<std::string>> Reach(const std::vector<Layer>& layers) {
  std::map<std::string, const Layer*> byName;
  for (const Layer& layer : layers) byName[layer.name] = &layer;
  std::map<std::string, std::set<std::string>> reach;
  for (const Layer& layer : layers) {
    std::set<std::string>& seen = reach[layer.name];
    std::vector<std::string> open = layer.standsOn;
    while (!open.empty()) {
      const std::string name = open.back();
      open.pop_back();
      // Meeting the starting layer again means it stands on itself, directly or through others.
      // The whole result is dropped, since callers read an empty map as a circle.
      if (name == layer.name) return {};
      // Skipping names already seen also ends the walk when a circle lies below this layer without
      // containing it; the outer loop reports that circle when it reaches one of its members.
      if (!seen.insert(name).second) continue;
      const auto found = byName.find(name);
      if (found != byName.end()) {
        open.insert(open.end(), found->second->standsOn.begin(), found->second->standsOn.end());
      }
    }
    // Lets files of one layer include each other, and gives even a layer that stands on nothing a
    // non-empty set.
    seen.insert(layer.name);
  }
  return reach;
}

// "*" matches any run of characters but "/".
bool Matches(std::string_view pattern, std::string_view path) {
  if (pattern.empty()) return path.empty();
  if (pattern.front() == '*') {
    for (std::size_t i = 0; i <= path.size(); ++i) {
      if (Matches(pattern.substr(1), path.substr(i))) return true;
      if (i < path.size() && path[i] == '/') break;
    }
    return false;
  }
  return !path.empty() && path.front() == pattern.front() &&
         Matches(pattern.substr(1), path.substr(1));
}

bool IsCppFile(const fs::path& path) {
  static const std::set<std::string> kExtensions = {".h", ".hpp", ".c", ".cc", ".cpp"};
  return kExtensions.count(path.extension().string()) != 0;
}

// The names of a file's quoted includes, in the order written.
std::vector<std::string> QuotedIncludes(const fs::path& file) {
  // Works on the text alone, without preprocessing: an include in an inactive #if branch counts
  // too. A file that cannot be opened gives no names.
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view rest = Trim(line);
    if (rest.empty() || rest.front() != '#') continue;
    rest = Trim(rest.substr(1));
    constexpr std::string_view kInclude = "include";
    if (rest.substr(0, kInclude.size()) != kInclude) continue;
    rest = Trim(rest.substr(kInclude.size()));
    // Includes in angle brackets or through a macro end here.
    if (rest.empty() || rest.front() != '"') continue;
    const std::size_t close = rest.find('"', 1);
    if (close != std::string_view::npos) names.emplace_back(rest.substr(1, close - 1));
  }
  return names;
}

// A header and its source are one unit: the path without its extension.
std::string UnitOf(const std::string& file) {
  return fs::path(file).replace_extension().generic_string();
}

// The circles among the files: for each group of files that reach one another, the shortest
// circle through its first file, as "a -> b -> a".
std::vector<std::string> Circles(const std::map<std::string, std::set<std::string>>& edges) {
  // Tarjan's strongly connected components.
  std::map<std::string, int> index, low;
  // Holds the visited files whose group is not settled yet, in visiting order; onStack mirrors it
  // for quick lookup.
  std::vector<std::string> stack;
  std::set<std::string> onStack;
  std::vector<std::set<std::string>> groups;
  int next = 0;
  const std::function<void(const std::string&)> visit = [&](const std::string& file) {
    // index is the visiting order; low is the smallest index found so far through files still on
    // the stack.
    index[file] = low[file] = next++;
    stack.push_back(file);
    onStack.insert(file);
    const auto out = edges.find(file);
    if (out != edges.end()) {
      for (const std::string& to : out->second) {
        if (!index.count(to)) {
          visit(to);
          low[file] = std::min(low[file], low[to]);
        } else if (onStack.count(to)) {
          // A file already off the stack belongs to a finished group and is ignored; counting it
          // would lower low wrongly and hide this file's own group.
          low[file] = std::min(low[file], index[to]);
        }
      }
    }
    // Only the first visited file of a group keeps low equal to index. With a -> b -> a, a gets 0
    // and b gets 1, b's low drops to 0, so b returns here and a then pops both.
    if (low[file] != index[file]) return;
    std::set<std::string> group;
    std::string member;
    do {
      member = stack.back();
      stack.pop_back();
      onStack.erase(member);
      group.insert(member);
    } while (member != file);
    // A group of one is no circle, as CheckIncludes records no edge from a file to itself.
    if (group.size() > 1) groups.push_back(std::move(group));
  };
  for (const auto& [file, out] : edges) {
    if (!index.count(file)) visit(file);
  }

  std::vector<std::string> circles;
  for (const std::set<std::string>& group : groups) {
    // Breadth first from the group's first file until an include leads back to it.
    const std::string& start = *group.begin();
    std::map<std::string, std::string> cameFrom;
    std::vector<std::string> frontier = {start};
    std::string last;
    while (last.empty() && !frontier.empty()) {
      std::vector<std::string> further;
      for (const std::string& file : frontier) {
        // The lookup needs no check: a member of a group of two or more has an outgoing edge,
        // hence an entry.
        for (const std::string& to : edges.find(file)->second) {
          if (!group.count(to)) continue;
          if (to == start) {
            last = file;
            break;
          }
          // Only the first arrival is recorded, which keeps the way back shortest and stops files
          // from being queued twice.
          if (cameFrom.emplace(to, file).second) further.push_back(to);
        }
        if (!last.empty()) break;
      }
      frontier = std::move(further);
    }
    std::vector<std::string> path = {start};
    // Walks back from the file that closes the circle. For a -> b -> c -> a the path is a, c, b;
    // reversing all but the first gives a, b, c.
    for (std::string file = last; file != start; file = cameFrom.at(file)) path.push_back(file);
    std::reverse(path.begin() + 1, path.end());
    std::string text;
    for (const std::string& file : path) text += file + " -> ";
    circles.push_back(text + start);
  }
  return circles;
}

}  // namespace

LayerTable ReadLayerTable(std::string_view markdown) {
  LayerTable table;
  std::istringstream lines{std::string(markdown)};
  std::string line;
  bool inTable = false;
  while (std::getline(lines, line)) {
    const std::vector<std::string> cells = Cells(line);
    if (!inTable) {
      // The leading bar is tested separately because Cells also accepts rows without outer bars.
      inTable = Trim(line).substr(0, 1) == "|" &&
                cells == std::vector<std::string>{"Layer", "Stands on", "Files"};
      continue;
    }
    if (Trim(line).substr(0, 1) != "|") break;
    if (IsSeparatorRow(cells)) continue;
    const std::vector<std::string> names = Quoted(cells[0]);
    if (cells.size() != 3 || names.empty()) {
      table.error = "a row of the layer table without three cells and a `name`: " + line;
      return table;
    }
    // Only words in backticks count, so a plain-text "Stands on" cell means the layer stands on
    // nothing. Further quoted words in the first cell are ignored.
    Layer layer{names[0], Quoted(cells[1]), Quoted(cells[2])};
    if (layer.patterns.empty()) {
      table.error = "layer " + layer.name + " holds no `files`";
      return table;
    }
    for (const Layer& other : table.layers) {
      if (other.name == layer.name) {
        table.error = "two layers named " + layer.name;
        return table;
      }
    }
    table.layers.push_back(std::move(layer));
  }
  // inTable stays true once the header is found, even after the table ends, so false here means no
  // header at all.
  if (!inTable) {
    table.error = "no table with the header row | Layer | Stands on | Files |";
    return table;
  }
  // Checked after all rows are read, so a layer may stand on one listed further down.
  for (const Layer& layer : table.layers) {
    for (const std::string& below : layer.standsOn) {
      const bool known = std::any_of(table.layers.begin(), table.layers.end(),
                                     [&](const Layer& other) { return other.name == below; });
      if (!known) {
        table.error = "layer " + layer.name + " stands on " + below + ", which is no layer";
        return table;
      }
    }
  }
  if (Reach(table.layers).empty() && !table.layers.empty()) {
    table.error = "the layers stand on each other in a circle";
  }
  return table;
}

IncludeReport CheckIncludes(const fs::path& root, const std::vector<std::string>& folders,
                            const std::vector<std::string>& searchDirs,
                            const std::vector<Layer>& layers) {
  IncludeReport report;
  std::set<std::string> files;
  for (const std::string& folder : folders) {
    std::error_code error;
    // An error ends the walk of this folder only; files found before it are kept, and the
    // remaining folders are still read.
    for (fs::recursive_directory_iterator it(root / folder, error), end; !error && it != end;
         it.increment(error)) {
      if (it->is_regular_file() && IsCppFile(it->path())) {
        // Paths relative to the root with forward slashes are the form that patterns and resolved
        // includes are compared in.
        files.insert(it->path().lexically_relative(root).generic_string());
      }
    }
  }
  report.files = static_cast<int>(files.size());
  if (files.empty()) {
    report.findings.push_back("no C++ files to check under " + root.generic_string());
    return report;
  }

  const std::map<std::string, std::set<std::string>> reach = Reach(layers);
  if (reach.empty()) {
    report.findings.push_back("the layers stand on each other in a circle, or there are none");
    return report;
  }
  std::map<std::string, std::string> layerOf;
  for (const std::string& file : files) {
    std::size_t longest = 0;
    std::set<std::string> names;
    for (const Layer& layer : layers) {
      for (const std::string& pattern : layer.patterns) {
        if (!Matches(pattern, file) || pattern.size() < longest) continue;
        if (pattern.size() > longest) names.clear();
        longest = pattern.size();
        names.insert(layer.name);
      }
    }
    if (names.empty()) {
      report.findings.push_back(file + " stands in no layer");
    } else if (names.size() > 1) {
      report.findings.push_back(file + " stands in more than one layer: " + Join(names));
    } else {
      // Only files with exactly one layer are entered; the others skip the direction check but
      // still take part in the search for circles.
      layerOf[file] = *names.begin();
    }
  }

  std::map<std::string, std::set<std::string>> unitLayers;
  for (const auto& [file, layer] : layerOf) unitLayers[UnitOf(file)].insert(layer);
  for (const auto& [unit, names] : unitLayers) {
    if (names.size() > 1) {
      report.findings.push_back(unit + ".* stands in more than one layer: " + Join(names));
    }
  }

  std::map<std::string, std::set<std::string>> edges;
  for (const std::string& file : files) {
    edges[file];
    for (const std::string& name : QuotedIncludes(root / file)) {
      // The including file's own folder is tried before the search folders, and the first
      // candidate among the listed files wins.
      std::vector<fs::path> candidates = {fs::path(file).parent_path() / name};
      for (const std::string& dir : searchDirs) candidates.push_back(fs::path(dir) / name);
      std::string target;
      for (const fs::path& candidate : candidates) {
        // Folds "src/a/../b.h" into "src/b.h", the spelling used in files.
        const std::string path = candidate.lexically_normal().generic_string();
        if (files.count(path)) {
          target = path;
          break;
        }
      }
      // Headers from elsewhere (the system's, generated ones) are no part of the layers.
      if (target.empty() || target == file) continue;
      // Counts each resolved include line, repeats too, while edges keeps a target once.
      ++report.includes;
      edges[file].insert(target);
      const auto from = layerOf.find(file);
      const auto to = layerOf.find(target);
      if (from == layerOf.end() || to == layerOf.end()) continue;
      // The layer is present in reach, because layerOf holds only names from layers and Reach
      // makes an entry for each.
      if (!reach.find(from->second)->second.count(to->second)) {
        report.findings.push_back(file + " (" + from->second + ") includes " + target + " (" +
                                  to->second + "), a layer " + from->second +
                                  " does not stand on");
      }
    }
  }
  for (const std::string& circle : Circles(edges)) {
    report.findings.push_back("includes in a circle: " + circle);
  }
  // Gives the report one order, independent of which check produced a finding.
  std::sort(report.findings.begin(), report.findings.end());
  return report;
}

}  // namespace wisplet::testing
