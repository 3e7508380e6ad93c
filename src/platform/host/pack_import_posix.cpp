// Character packs from ZIP archives on Linux, read with libarchive. The archive is read twice:
// once for its names and kinds alone, to refuse it before anything is written, and once to
// unpack what the first reading planned.
#include "platform/host/pack_import.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>

#include "platform/host/codepage.h"
#include "platform/host/host.h"
#include "platform/host/unique_fd_posix.h"

namespace wisplet::host {
namespace {

// ---- names

bool SameNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

bool IsAscii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Characters that make a name show as something other than it is, or that a terminal acts on:
// control characters and the marks that reorder text.
bool IsOddCharacter(char32_t c) {
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x061C || c == 0x200E || c == 0x200F ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// A name as a message may show it: its text with odd characters (and bytes that are no text)
// written as escapes, so that a hostile name cannot talk to the terminal.
std::string Shown(std::string_view name) {
  const std::optional<std::string> text = NameToUtf8(name);
  std::string out;
  char escape[12];
  if (const auto points = text ? Utf8CodePoints(*text) : std::nullopt) {
    std::size_t byte = 0;
    for (char32_t c : *points) {
      const std::size_t length = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
      if (IsOddCharacter(c)) {
        std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
        out += escape;
      } else {
        out.append(*text, byte, length);
      }
      byte += length;
    }
    return out;
  }
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b >= 0x7F) {
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

// Splits a decoded name into its folder and file names, with "/" and "\" both separators;
// an error text where the name climbs out of the folder it is unpacked into, is absolute, or
// holds characters no pack's names hold.
std::string SplitName(const std::string& name, const ImportLimits& limits,
                      std::vector<std::string>& parts) {
  if (name.empty()) return "an entry has no name";
  if (name[0] == '/' || name[0] == '\\') return "an entry has an absolute path";
  if (name.size() >= 2 && name[1] == ':' &&
      ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return "an entry has a path with a drive";
  const std::optional<std::u32string> points = Utf8CodePoints(name);
  if (!points) return "an entry's name is not text";
  if (std::any_of(points->begin(), points->end(), IsOddCharacter))
    return "an entry's name holds control characters";
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size(); ++i) {
    if (i < name.size() && name[i] != '/' && name[i] != '\\') continue;
    const std::string part = name.substr(start, i - start);
    start = i + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") return "an entry's path climbs out of its folder";
    if (part.size() > limits.nameBytes) return "an entry's name is too long";
    parts.push_back(part);
  }
  if (parts.size() > limits.depth) return "its folders are nested too deeply";
  return {};
}

// ---- reading

// libarchive gives a name the archive marks as UTF-8 in the thread's character set; under a
// UTF-8 locale that is the name itself, and an unmarked name comes as its raw bytes.
class Utf8Locale {
 public:
  Utf8Locale() : locale_(newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr))) {
    if (locale_ != static_cast<locale_t>(nullptr)) previous_ = uselocale(locale_);
  }
  ~Utf8Locale() {
    if (locale_ == static_cast<locale_t>(nullptr)) return;
    uselocale(previous_);
    freelocale(locale_);
  }
  Utf8Locale(const Utf8Locale&) = delete;
  Utf8Locale& operator=(const Utf8Locale&) = delete;
  bool Ok() const { return locale_ != static_cast<locale_t>(nullptr); }

 private:
  locale_t locale_;
  locale_t previous_ = static_cast<locale_t>(nullptr);
};

class Reader {
 public:
  // Reads the archive open as fd from its start. options: libarchive's reader options, such
  // as "hdrcharset=CP932"; none when null.
  Reader(int fd, const char* options) : archive_(archive_read_new()) {
    archive_read_support_format_zip(archive_);
    ok_ = lseek(fd, 0, SEEK_SET) == 0 &&
          (options == nullptr || archive_read_set_options(archive_, options) == ARCHIVE_OK) &&
          archive_read_open_fd(archive_, fd, 65536) == ARCHIVE_OK;
  }
  ~Reader() { archive_read_free(archive_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool Ok() const { return ok_; }
  archive* Get() const { return archive_; }
  std::string Error() const {
    const char* text = archive_error_string(archive_);
    return text != nullptr ? Shown(text) : "not a ZIP archive";
  }

 private:
  archive* archive_;
  bool ok_ = false;
};

struct RawEntry {
  std::string name;  // as the archive holds it (or, where it marks it so, as UTF-8)
  bool folder = false;
  std::optional<std::int64_t> modified;
};

std::string ReadEntries(int archive, const char* options, const ImportLimits& limits,
                        std::vector<RawEntry>& entries) {
  Reader reader(archive, options);
  if (!reader.Ok()) return "it cannot be read as a ZIP archive (" + reader.Error() + ")";
  std::uint64_t total = 0;
  archive_entry* entry = nullptr;
  int r;
  while ((r = archive_read_next_header(reader.Get(), &entry)) == ARCHIVE_OK || r == ARCHIVE_WARN) {
    if (entries.size() >= limits.entries) return "it holds too many entries";
    const char* name = archive_entry_pathname(entry);
    if (name == nullptr) return "an entry's name cannot be read";
    if (std::strlen(name) > limits.pathBytes) return "an entry's path is too long";
    const std::string shown = Shown(name);
    if (archive_entry_hardlink(entry) != nullptr || archive_entry_symlink(entry) != nullptr ||
        archive_entry_filetype(entry) == AE_IFLNK)
      return "it holds a link (" + shown + ")";
    const auto type = archive_entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
      return "it holds an entry that is neither a file nor a folder (" + shown + ")";
    if (archive_entry_is_encrypted(entry)) return "it holds encrypted entries (" + shown + ")";
    if (archive_entry_size_is_set(entry) && archive_entry_size(entry) > 0)
      total += static_cast<std::uint64_t>(archive_entry_size(entry));
    if (total > limits.totalBytes) return "it unpacks to more than the program takes";
    RawEntry raw;
    raw.name = name;
    raw.folder = type == AE_IFDIR;
    if (archive_entry_mtime_is_set(entry)) raw.modified = archive_entry_mtime(entry);
    entries.push_back(std::move(raw));
  }
  if (r != ARCHIVE_EOF) return "it cannot be read (" + reader.Error() + ")";
  return {};
}

// Each entry's name as text: UTF-8 where the archive marks it so or where every name is UTF-8,
// else code page 932. A marked name comes from libarchive unchanged whatever it is told of
// unmarked ones, which tells the marked ones apart where that matters.
std::string DecodeNames(int archive, const ImportLimits& limits,
                        const std::vector<RawEntry>& entries, std::vector<std::string>& names) {
  bool allUtf8 = true, someNonAsciiUtf8 = false;
  for (const RawEntry& e : entries) {
    const bool utf8 = Utf8CodePoints(e.name).has_value();
    allUtf8 = allUtf8 && utf8;
    someNonAsciiUtf8 = someNonAsciiUtf8 || (utf8 && !IsAscii(e.name));
  }
  std::vector<bool> marked(entries.size(), allUtf8);
  if (!allUtf8 && someNonAsciiUtf8) {
    std::vector<RawEntry> asCp932;
    if (std::string error = ReadEntries(archive, "hdrcharset=CP932", limits, asCp932); !error.empty())
      return error;
    if (asCp932.size() != entries.size()) return "it reads differently each time";
    for (std::size_t i = 0; i < entries.size(); ++i)
      marked[i] = !IsAscii(entries[i].name) && asCp932[i].name == entries[i].name;
  }
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::optional<std::string> text =
        marked[i] ? std::optional<std::string>(entries[i].name) : Cp932ToUtf8(entries[i].name);
    if (!text) return "an entry's name is neither UTF-8 nor code page 932 (" + Shown(entries[i].name) + ")";
    names.push_back(std::move(*text));
  }
  return {};
}

// ---- planning

struct Item {
  std::vector<std::string> parts;
  bool folder = false;
  bool skipped = false;
  std::string target;  // where it goes inside the temporary folder; empty: not imported
};

std::string JoinParts(const std::vector<std::string>& parts, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < parts.size(); ++i) out += (out.empty() ? "" : "/") + parts[i];
  return out;
}

struct Plan {
  std::vector<std::string> characters;
  std::vector<std::string> left;
};

// Which top folders become character folders, and where every entry goes. prefix folders
// that wrap everything (a pack's own folder around its character folders) are looked through.
std::string PlaceItems(std::vector<Item>& items, const std::string& archiveFolder,
                       const std::string& framePattern, const ImportLimits& limits, Plan& plan) {
  const auto isFrame = [&](const Item& item) {
    return !item.folder && MatchesPatternList(item.parts.back(), framePattern);
  };
  for (std::size_t prefix = 0; prefix < limits.depth; ++prefix) {
    bool rootFrames = false, rootFiles = false;
    std::map<std::string, bool> tops;  // top folder -> holds frame files
    for (const Item& item : items) {
      if (item.skipped || item.parts.size() <= prefix) continue;
      const std::string& top = item.parts[prefix];
      if (item.parts.size() == prefix + 1 && !item.folder) {
        rootFiles = true;
        rootFrames = rootFrames || (isFrame(item) && top[0] != '.');
        continue;
      }
      bool& frames = tops[top];
      frames = frames || (item.parts.size() == prefix + 2 && isFrame(item));
    }
    const bool someFolderFrames = std::any_of(tops.begin(), tops.end(), [](const auto& t) {
      return t.second && t.first[0] != '.';
    });
    if (!rootFrames && !someFolderFrames) {
      if (!rootFiles && tops.size() == 1) continue;  // one folder around everything
      return "it holds no frame file (" + framePattern + ")";
    }
    std::set<std::string> characters;
    for (const auto& [top, frames] : tops) {
      if (frames && top[0] != '.') characters.insert(top);
      else if (!rootFrames) plan.left.push_back(Shown(top) + "/: no frame file in it");
    }
    if (rootFrames) {
      if (archiveFolder.empty()) return "its name gives no folder name for the frames at its top";
      if (characters.count(archiveFolder) != 0)
        return "it has frames at its top and a folder " + Shown(archiveFolder) +
               " beside them, which would share one name";
    }
    for (Item& item : items) {
      if (item.skipped || item.parts.size() <= prefix) continue;
      const std::string& top = item.parts[prefix];
      const bool rootItem = item.parts.size() == prefix + 1 && !item.folder;
      if (!rootItem && characters.count(top) != 0) {
        item.target = JoinParts(item.parts, prefix);
      } else if (rootFrames && top[0] != '.') {
        item.target = archiveFolder + "/" + JoinParts(item.parts, prefix);
      } else if (rootItem) {
        plan.left.push_back(Shown(top) + ": not in a character folder");
      }
      if (item.target.size() > limits.pathBytes) return "an entry's path is too long";
    }
    if (rootFrames) characters.insert(archiveFolder);
    plan.characters.assign(characters.begin(), characters.end());
    return {};
  }
  return "its folders are nested too deeply";
}

// Two entries for one path, or a file where another entry needs a folder.
std::string CheckUnique(const std::vector<Item>& items) {
  std::map<std::string, bool> paths;  // path -> is a folder
  for (const Item& item : items) {
    if (item.target.empty()) continue;
    for (std::size_t slash = item.target.find('/'); slash != std::string::npos;
         slash = item.target.find('/', slash + 1)) {
      const auto [at, added] = paths.emplace(item.target.substr(0, slash), true);
      if (!at->second) return "it holds " + Shown(at->first) + " as a file and as a folder";
    }
    const auto [at, added] = paths.emplace(item.target, item.folder);
    if (!added && (!item.folder || !at->second))
      return "it holds " + Shown(item.target) + " twice, or as a file and as a folder";
  }
  return {};
}

// A character folder whose name the program folder already shows: the same name, or another
// name that reads as the same text.
std::string CheckClashes(const std::string& programFolder, const std::vector<std::string>& characters) {
  UniqueFd dir(open(programFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!dir.ok()) return "the program folder " + programFolder + " cannot be read";
  std::set<std::string> present;
  {
    const std::filesystem::path folder(programFolder);
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      const std::string name = entry.path().filename().string();
      present.insert(NameToUtf8(name).value_or(name));
    }
    if (error) return "the program folder " + programFolder + " cannot be read";
  }
  for (const std::string& character : characters) {
    if (SameNoCase(character, "WISPLET.ini"))
      return "its folder " + Shown(character) + " would take the program settings file's name";
    if (present.count(character) != 0)
      return "the program folder has " + Shown(character) + " already";
  }
  return {};
}

// ---- unpacking

// Inside the temporary folder for the unpacking: libarchive's secure flags judge each path
// from the working folder, so that they guard the temporary folder and nothing above it.
class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& folder)
      : previous_(open(".", O_PATH | O_DIRECTORY | O_CLOEXEC)) {
    ok_ = previous_.ok() && chdir(folder.c_str()) == 0;
  }
  ~WorkingFolder() {
    if (ok_) (void)!fchdir(previous_.get());
  }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;
  bool Ok() const { return ok_; }

 private:
  UniqueFd previous_;
  bool ok_ = false;
};

class DiskWriter {
 public:
  DiskWriter() : archive_(archive_write_disk_new()) {
    archive_write_disk_set_options(
        archive_, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                      ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_NO_OVERWRITE |
                      ARCHIVE_EXTRACT_TIME);
  }
  ~DiskWriter() { archive_write_free(archive_); }
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;
  archive* Get() const { return archive_; }
  std::string Error() const {
    const char* text = archive_error_string(archive_);
    return text != nullptr ? Shown(text) : "cannot write";
  }

 private:
  archive* archive_;
};

std::string Unpack(int archive, const std::vector<RawEntry>& entries,
                   const std::vector<Item>& items, const ImportLimits& limits) {
  Reader reader(archive, nullptr);
  if (!reader.Ok()) return "it cannot be read as a ZIP archive (" + reader.Error() + ")";
  DiskWriter disk;
  std::set<std::string> folders;  // made so far, as the parents of files too
  std::uint64_t total = 0;
  archive_entry* entry = nullptr;
  for (std::size_t i = 0;; ++i) {
    const int r = archive_read_next_header(reader.Get(), &entry);
    if (r == ARCHIVE_EOF && i == entries.size()) break;
    if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || i >= entries.size() ||
        archive_entry_pathname(entry) == nullptr || entries[i].name != archive_entry_pathname(entry) ||
        (archive_entry_filetype(entry) == AE_IFDIR) != entries[i].folder)
      return "it reads differently each time";
    const Item& item = items[i];
    if (item.target.empty() || (item.folder && folders.count(item.target) != 0)) continue;
    std::unique_ptr<archive_entry, decltype(&archive_entry_free)> out(archive_entry_new(),
                                                                      &archive_entry_free);
    archive_entry_set_pathname(out.get(), item.target.c_str());
    archive_entry_set_filetype(out.get(), item.folder ? AE_IFDIR : AE_IFREG);
    archive_entry_set_perm(out.get(), item.folder ? 0755 : 0644);
    if (entries[i].modified) archive_entry_set_mtime(out.get(), *entries[i].modified, 0);
    if (archive_write_header(disk.Get(), out.get()) < ARCHIVE_WARN)
      return "cannot write " + Shown(item.target) + " (" + disk.Error() + ")";
    for (std::size_t slash = item.target.find('/'); slash != std::string::npos;
         slash = item.target.find('/', slash + 1))
      folders.insert(item.target.substr(0, slash));
    if (item.folder) {
      folders.insert(item.target);
    } else {
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int data;
      while ((data = archive_read_data_block(reader.Get(), &block, &size, &offset)) == ARCHIVE_OK ||
             data == ARCHIVE_WARN) {
        total += size;
        if (total > limits.totalBytes) return "it unpacks to more than the program takes";
        if (size > 0 && archive_write_data(disk.Get(), block, size) != static_cast<la_ssize_t>(size))
          return "cannot write " + Shown(item.target) + " (" + disk.Error() + ")";
      }
      if (data != ARCHIVE_EOF)
        return "cannot unpack " + Shown(item.target) + " (" + reader.Error() + ")";
    }
    if (archive_write_finish_entry(disk.Get()) < ARCHIVE_WARN)
      return "cannot write " + Shown(item.target) + " (" + disk.Error() + ")";
  }
  if (archive_write_close(disk.Get()) < ARCHIVE_WARN) return "cannot write (" + disk.Error() + ")";
  return {};
}

// Moves the character folders from the temporary folder into the program folder, all or none:
// a name that appeared meanwhile puts back those already moved.
std::string MoveIntoPlace(const std::string& temp, const std::string& programFolder,
                          const std::vector<std::string>& characters) {
  UniqueFd from(open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  UniqueFd to(open(programFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!from.ok() || !to.ok()) return "cannot open the program folder";
  const auto move = [](int fromDir, int toDir, const std::string& name) {
    if (renameat2(fromDir, name.c_str(), toDir, name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without the no-replace rename: look, then rename.
    struct stat st {};
    if (fstatat(toDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
      errno = EEXIST;
      return false;
    }
    return renameat(fromDir, name.c_str(), toDir, name.c_str()) == 0;
  };
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (move(from.get(), to.get(), characters[i])) continue;
    const std::string why = std::strerror(errno);
    for (std::size_t k = 0; k < i; ++k) move(to.get(), from.get(), characters[k]);
    return "cannot move " + Shown(characters[i]) + " into the program folder: " + why;
  }
  return {};
}

// The archive's file name without its extension, as text.
std::string ArchiveFolderName(const std::string& archive, const ImportLimits& limits) {
  std::string base = archive.substr(archive.find_last_of('/') + 1);
  const std::size_t dot = base.find_last_of('.');
  if (dot != std::string::npos && dot > 0) base.resize(dot);
  std::optional<std::string> text = NameToUtf8(base);
  std::vector<std::string> parts;
  if (!text || !SplitName(*text, limits, parts).empty() || parts.size() != 1 ||
      parts[0] != *text || text->front() == '.')
    return {};
  return *text;
}

}  // namespace

ImportResult ImportPack(const std::string& archive, const std::string& programFolder,
                        const std::string& framePattern, const ImportLimits& limits) {
  ImportResult result;
  // Every reading goes to the one file opened here, whatever happens to its name meanwhile.
  UniqueFd file(open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file.ok() || fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.error = "it is not a file that can be read";
    return result;
  }
  Utf8Locale locale;
  if (!locale.Ok()) {
    result.error = "the C.UTF-8 locale is missing";
    return result;
  }
  std::vector<RawEntry> entries;
  std::vector<std::string> names;
  result.error = ReadEntries(file.get(), nullptr, limits, entries);
  if (result.error.empty()) result.error = DecodeNames(file.get(), limits, entries, names);
  if (!result.error.empty()) return result;

  std::vector<Item> items(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    Item& item = items[i];
    item.folder = entries[i].folder;
    if (std::string error = SplitName(names[i], limits, item.parts); !error.empty()) {
      result.error = error + " (" + Shown(names[i]) + ")";
      return result;
    }
    // The resource forks that macOS adds, and the thumbnail caches of Windows.
    item.skipped = item.parts.empty() || SameNoCase(item.parts.front(), "__MACOSX") ||
                   (!item.folder && SameNoCase(item.parts.back(), "Thumbs.db"));
    if (item.parts.empty() && !item.folder) {
      result.error = "an entry has no name";
      return result;
    }
  }
  Plan plan;
  result.error = PlaceItems(items, ArchiveFolderName(archive, limits), framePattern, limits, plan);
  if (result.error.empty()) result.error = CheckUnique(items);
  if (result.error.empty()) result.error = CheckClashes(programFolder, plan.characters);
  if (!result.error.empty()) return result;

  std::string temp = programFolder + "/.wisplet-import-XXXXXX";
  if (mkdtemp(temp.data()) == nullptr) {
    result.error = "cannot write into the program folder " + programFolder + ": " +
                   std::strerror(errno);
    return result;
  }
  {
    WorkingFolder inside(temp);
    result.error = inside.Ok() ? Unpack(file.get(), entries, items, limits)
                               : "cannot enter the temporary folder " + temp;
  }
  if (result.error.empty()) result.error = MoveIntoPlace(temp, programFolder, plan.characters);
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
  if (!result.error.empty()) return result;
  result.ok = true;
  result.made = plan.characters;
  result.left = plan.left;
  return result;
}

}  // namespace wisplet::host
