// Character packs from ZIP archives on Linux, read with libarchive. The archive is read twice:
// once for its names and kinds alone, to refuse it before anything is written, and once to
// unpack what the first reading planned.
#include "platform/host/pack_import.h"

#include <fcntl.h>
#include <glib.h>
#include <locale.h>
#include <stdio.h>
#include <sys/file.h>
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

#include "platform/host/archive_library_posix.h"
#include "platform/host/codepage.h"
#include "platform/host/host.h"
#include "platform/host/own_names.h"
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

// A name in Unicode's composed form (NFC), so that "Café" spelt with a combining accent and
// without one compare alike, as they show alike; a name that is not UTF-8 stays as it is.
std::string Composed(const std::string& name) {
  gchar* composed =
      g_utf8_normalize(name.data(), static_cast<gssize>(name.size()), G_NORMALIZE_NFC);
  if (composed == nullptr) return name;
  std::string out(composed);
  g_free(composed);
  return out;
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
  Reader(int fd, const char* options) : archive_(Archive()->read_new()) {
    Archive()->read_support_format_zip(archive_);
    ok_ = lseek(fd, 0, SEEK_SET) == 0 &&
          (options == nullptr || Archive()->read_set_options(archive_, options) == ARCHIVE_OK) &&
          Archive()->read_open_fd(archive_, fd, 65536) == ARCHIVE_OK;
  }
  ~Reader() { Archive()->read_free(archive_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  bool Ok() const { return ok_; }
  archive* Get() const { return archive_; }
  std::string Error() const {
    const char* text = Archive()->error_string(archive_);
    if (text == nullptr) return "not a ZIP archive";
    std::string_view line(text);
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.remove_suffix(1);
    return Shown(line);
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
  while ((r = Archive()->read_next_header(reader.Get(), &entry)) == ARCHIVE_OK ||
         r == ARCHIVE_WARN) {
    if (entries.size() >= limits.entries) return "it holds too many entries";
    const char* name = Archive()->entry_pathname(entry);
    if (name == nullptr) {
      // The name is not in the form it claims (such as UTF-8): said by its place.
      std::string which = "entry " + std::to_string(entries.size() + 1);
      if (!entries.empty()) which += ", after " + Shown(entries.back().name);
      return "the name of its " + which + ", cannot be read (" + reader.Error() + ")";
    }
    if (std::strlen(name) > limits.pathBytes) return "an entry's path is too long";
    const std::string shown = Shown(name);
    if (Archive()->entry_hardlink(entry) != nullptr || Archive()->entry_symlink(entry) != nullptr ||
        Archive()->entry_filetype(entry) == AE_IFLNK)
      return "it holds a link (" + shown + ")";
    const auto type = Archive()->entry_filetype(entry);
    if (type != AE_IFREG && type != AE_IFDIR)
      return "it holds an entry that is neither a file nor a folder (" + shown + ")";
    if (Archive()->entry_is_encrypted(entry)) return "it holds encrypted entries (" + shown + ")";
    if (Archive()->entry_size_is_set(entry) && Archive()->entry_size(entry) > 0)
      total += static_cast<std::uint64_t>(Archive()->entry_size(entry));
    if (total > limits.totalBytes) return "it unpacks to more than the program takes";
    RawEntry raw;
    raw.name = name;
    raw.folder = type == AE_IFDIR;
    if (Archive()->entry_mtime_is_set(entry)) raw.modified = Archive()->entry_mtime(entry);
    entries.push_back(std::move(raw));
  }
  if (r != ARCHIVE_EOF) return "it cannot be read (" + reader.Error() + ")";
  return {};
}

// ---- the central directory's own file kinds

// libarchive reads a named pipe or a socket made on Unix as a plain file, so the kinds are read
// here from the Unix mode each entry of the central directory keeps in its external
// attributes. The central directory is found as libarchive finds it: the end record nearest
// the end in the last 16 KiB, and from there the directory that the record names (at the
// offset it gives, and right before the end record, where libarchive looks for an archive with
// bytes before it).
std::uint64_t Little(const unsigned char* p, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

bool ReadAt(int fd, std::uint64_t offset, void* into, std::size_t size) {
  return offset <= static_cast<std::uint64_t>(INT64_MAX) &&
         pread(fd, into, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

// An error text when a directory entry at offset (for at most size bytes, and at most limit
// entries) is made on Unix with a kind that is neither a file, a folder nor a link.
std::string CheckDirectoryKinds(int fd, std::uint64_t offset, std::uint64_t size,
                                std::size_t limit) {
  const std::uint64_t end = size > UINT64_MAX - offset ? UINT64_MAX : offset + size;
  for (std::size_t n = 0; n <= limit && offset + 46 <= end; ++n) {
    unsigned char h[46];
    if (!ReadAt(fd, offset, h, sizeof h) || Little(h, 4) != 0x02014b50) return {};
    const std::size_t nameLength = Little(h + 28, 2);
    const std::uint64_t next = offset + 46 + nameLength + Little(h + 30, 2) + Little(h + 32, 2);
    constexpr unsigned kMadeOnUnix = 3;
    const auto mode = static_cast<mode_t>(Little(h + 38, 4) >> 16);
    const mode_t kind = mode & S_IFMT;
    if (h[5] == kMadeOnUnix && kind != 0 && kind != S_IFREG && kind != S_IFDIR && kind != S_IFLNK) {
      std::string name(nameLength, '\0');
      if (!ReadAt(fd, offset + 46, name.data(), name.size())) name.clear();
      return "it holds an entry that is neither a file nor a folder (" + Shown(name) + ")";
    }
    offset = next;
  }
  return {};
}

std::string CheckEntryKinds(int fd, std::size_t limit) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 22) return {};
  const auto fileSize = static_cast<std::uint64_t>(st.st_size);
  const std::uint64_t tail = std::min<std::uint64_t>(16 * 1024, fileSize);
  std::string bytes(tail, '\0');
  if (!ReadAt(fd, fileSize - tail, bytes.data(), bytes.size())) return {};
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  for (std::size_t i = tail - 22; i > 0; --i) {
    if (Little(p + i, 4) != 0x06054b50) continue;
    const std::uint64_t at = fileSize - tail + i;
    std::uint64_t size = Little(p + i + 12, 4), offset = Little(p + i + 16, 4), before = at;
    // A ZIP64 archive keeps the directory's place in a record of its own.
    if (i >= 20 && Little(p + i - 20, 4) == 0x07064b50) {
      unsigned char z[56];
      const std::uint64_t record = Little(p + i - 20 + 8, 8);
      if (ReadAt(fd, record, z, sizeof z) && Little(z, 4) == 0x06064b50) {
        size = Little(z + 40, 8);
        offset = Little(z + 48, 8);
        before = record;
      }
    }
    std::string error = CheckDirectoryKinds(fd, offset, size, limit);
    if (error.empty() && before >= size && before - size != offset)
      error = CheckDirectoryKinds(fd, before - size, size, limit);
    return error;
  }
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

// Two entries for one path (compared composed, as they show), a file where another entry needs
// a folder, or a folder at a name the program keeps for a file of its own.
std::string CheckUnique(const std::vector<Item>& items) {
  std::map<std::string, bool> paths;  // composed path -> is a folder
  const auto ownName = [](const std::string& path) {
    return "it puts a folder at " + Shown(path) + ", a name the program uses for a file of its own";
  };
  for (const Item& item : items) {
    if (item.target.empty()) continue;
    const std::string target = Composed(item.target);
    std::size_t begin = 0;
    for (std::size_t slash = target.find('/'); slash != std::string::npos;
         begin = slash + 1, slash = target.find('/', begin)) {
      if (IsOwnName(target.substr(begin, slash - begin))) return ownName(target.substr(0, slash));
      const auto [at, added] = paths.emplace(target.substr(0, slash), true);
      if (!at->second) return "it holds " + Shown(at->first) + " as a file and as a folder";
    }
    if (item.folder && IsOwnName(target.substr(begin))) return ownName(target);
    const auto [at, added] = paths.emplace(target, item.folder);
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
      present.insert(Composed(NameToUtf8(name).value_or(name)));
    }
    if (error) return "the program folder " + programFolder + " cannot be read";
  }
  for (const std::string& character : characters) {
    if (present.count(Composed(character)) != 0)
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
  DiskWriter() : archive_(Archive()->write_disk_new()) {
    Archive()->write_disk_set_options(
        archive_, ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                      ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS | ARCHIVE_EXTRACT_NO_OVERWRITE |
                      ARCHIVE_EXTRACT_TIME);
  }
  ~DiskWriter() { Archive()->write_free(archive_); }
  DiskWriter(const DiskWriter&) = delete;
  DiskWriter& operator=(const DiskWriter&) = delete;
  archive* Get() const { return archive_; }
  // libarchive's text, with the system's reason where it has one ("No space left on device").
  std::string Error() const {
    const char* text = Archive()->error_string(archive_);
    std::string out = text != nullptr ? Shown(text) : "cannot write";
    const int error = Archive()->error_number(archive_);
    // libarchive gives EINVAL and EILSEQ for faults of its own, with a text that says more.
    if (error > 0 && error != EINVAL && error != EILSEQ) {
      const std::string reason = std::strerror(error);
      if (out.find(reason) == std::string::npos) out += ": " + reason;
    }
    return out;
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
    const int r = Archive()->read_next_header(reader.Get(), &entry);
    if (r == ARCHIVE_EOF && i == entries.size()) break;
    if ((r != ARCHIVE_OK && r != ARCHIVE_WARN) || i >= entries.size() ||
        Archive()->entry_pathname(entry) == nullptr ||
        entries[i].name != Archive()->entry_pathname(entry) ||
        (Archive()->entry_filetype(entry) == AE_IFDIR) != entries[i].folder)
      return "it reads differently each time";
    const Item& item = items[i];
    if (item.target.empty() || (item.folder && folders.count(item.target) != 0)) continue;
    std::unique_ptr<archive_entry, decltype(Archive()->entry_free)> out(Archive()->entry_new(),
                                                                      Archive()->entry_free);
    Archive()->entry_set_pathname(out.get(), item.target.c_str());
    Archive()->entry_set_filetype(out.get(), item.folder ? AE_IFDIR : AE_IFREG);
    Archive()->entry_set_perm(out.get(), item.folder ? 0755 : 0644);
    if (entries[i].modified) Archive()->entry_set_mtime(out.get(), *entries[i].modified, 0);
    if (Archive()->write_header(disk.Get(), out.get()) < ARCHIVE_WARN)
      return "cannot write " + Shown(item.target) + " (" + disk.Error() + ")";
    for (std::size_t slash = item.target.find('/'); slash != std::string::npos;
         slash = item.target.find('/', slash + 1))
      folders.insert(item.target.substr(0, slash));
    if (item.folder) {
      folders.insert(item.target);
    } else {
      // An entry that declares its size is held to it; one that does not (its size follows
      // its data) only to the whole archive's limit.
      const bool declares =
          Archive()->entry_size_is_set(entry) && Archive()->entry_size(entry) >= 0;
      const std::uint64_t declared =
          declares ? static_cast<std::uint64_t>(Archive()->entry_size(entry)) : 0;
      std::uint64_t written = 0;
      const void* block = nullptr;
      size_t size = 0;
      la_int64_t offset = 0;
      int data;
      // A warning while reading data is a damaged entry (its CRC or its sizes do not match).
      while ((data = Archive()->read_data_block(reader.Get(), &block, &size, &offset)) ==
             ARCHIVE_OK) {
        written += size;
        total += size;
        if (declares && written > declared)
          return Shown(item.target) + " unpacks to more than the " + std::to_string(declared) +
                 " bytes it declares";
        if (total > limits.totalBytes) return "it unpacks to more than the program takes";
        if (size > 0 &&
            Archive()->write_data(disk.Get(), block, size) != static_cast<la_ssize_t>(size))
          return "cannot write " + Shown(item.target) + " (" + disk.Error() + ")";
      }
      if (data != ARCHIVE_EOF)
        return "cannot unpack " + Shown(item.target) + ", it is damaged (" + reader.Error() + ")";
    }
    if (Archive()->write_finish_entry(disk.Get()) < ARCHIVE_WARN)
      return "cannot write " + Shown(item.target) + " (" + disk.Error() + ")";
  }
  if (Archive()->write_close(disk.Get()) < ARCHIVE_WARN)
    return "cannot write (" + disk.Error() + ")";
  return {};
}

// ---- landing

// The lock file of the program folder's imports (see ImportLock).
constexpr const char* kImportLock = ".wisplet-import.lock";
// The prefix of the hidden folder an import unpacks into (kOwnNames has both names).
constexpr std::string_view kStagingPrefix = ".wisplet-import-";
// Inside that folder: the character folders about to be renamed into the program folder, one
// "inode name" line each, written before the first rename, so that the folders of a pack that
// a kill cut off in the middle of its renames can be told and taken back.
constexpr const char* kLandingRecord = ".landing";

bool Flock(int fd, int how) {
  for (;;) {
    if (flock(fd, how) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// The program folder's import lock: every running import holds it shared, and whoever removes
// what killed imports left holds it alone, so that a running import's folders are never taken
// for stale. The kernel lets go of a killed holder's lock. Its file goes when the last holder
// lets go; a holder checks that it locked the file named now, not one removed meanwhile.
class ImportLock {
 public:
  explicit ImportLock(int programDir) : dir_(programDir) {}
  ~ImportLock() { Release(); }
  ImportLock(const ImportLock&) = delete;
  ImportLock& operator=(const ImportLock&) = delete;

  // how: LOCK_SH or LOCK_EX, with LOCK_NB not to wait. False when it cannot be had, also on a
  // file system without locks.
  bool Take(int how) {
    Release();
    for (int attempt = 0; attempt < 100; ++attempt) {
      fd_ = openat(dir_, kImportLock, O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                   0644);
      if (fd_ < 0) return false;
      if (!Flock(fd_, how)) break;
      if (Named()) return true;
      Close();
    }
    Close();
    return false;
  }

  void Release() {
    if (fd_ < 0) return;
    if (Flock(fd_, LOCK_EX | LOCK_NB) && Named()) unlinkat(dir_, kImportLock, 0);
    Close();
  }

 private:
  bool Named() const {
    struct stat held {}, named {};
    return fstat(fd_, &held) == 0 &&
           fstatat(dir_, kImportLock, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           held.st_dev == named.st_dev && held.st_ino == named.st_ino;
  }
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }
  int dir_;
  int fd_ = -1;
};

// The names in the program folder that an import's work folder may have.
std::vector<std::string> StagingNames(const std::string& programFolder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(programFolder, error)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with(kStagingPrefix)) names.push_back(std::move(name));
  }
  return names;
}

// Renames name from one folder to another where the other has no such name yet.
bool MoveFolder(int fromDir, int toDir, const std::string& name) {
  if (renameat2(fromDir, name.c_str(), toDir, name.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the no-replace rename: look, then rename.
  struct stat st {};
  if (fstatat(toDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) {
    errno = EEXIST;
    return false;
  }
  return renameat(fromDir, name.c_str(), toDir, name.c_str()) == 0;
}

// The folders of a pack whose landing was cut off go back into its staging folder, to go with
// it; a pack that had landed whole stays.
void TakeBackPartLanding(int programDir, int staging) {
  UniqueFd record(openat(staging, kLandingRecord, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat folder {};
  if (!record.ok() || fstat(staging, &folder) != 0) return;
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(record.get(), buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  std::vector<std::string> landed;
  std::size_t planned = 0;
  // Line by line, without a stream (the program links no stream code).
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    ++planned;
    const std::string name = line.substr(space + 1);
    struct stat st {};
    // The same folder, not one the user made under the name since.
    if (fstatat(programDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
        st.st_dev == folder.st_dev && std::to_string(st.st_ino) == line.substr(0, space))
      landed.push_back(name);
  }
  if (landed.size() == planned) return;
  for (const std::string& name : landed)
    MoveFolder(programDir, staging, name);
}

// Removes the staging folders of imports that are no longer running. programDir's lock is held
// alone.
void RemoveStaleStaging(int programDir, const std::string& programFolder) {
  for (const std::string& name : StagingNames(programFolder)) {
    struct stat st {};
    if (fstatat(programDir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode))
      continue;
    {
      UniqueFd staging(
          openat(programDir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (staging.ok()) TakeBackPartLanding(programDir, staging.get());
    }
    std::error_code ignored;
    std::filesystem::remove_all(programFolder + "/" + name, ignored);
  }
}

// Moves the character folders from the temporary folder into the program folder, all or none:
// a name that appeared meanwhile puts back those already moved, and a kill in the middle leaves
// the landing record by which the next import or start takes them back.
std::string MoveIntoPlace(int from, int to, const std::vector<std::string>& characters) {
  if (characters.size() > 1) {
    std::string record;
    for (const std::string& name : characters) {
      struct stat st {};
      if (fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        const std::string why = std::strerror(errno);
        return "cannot find the unpacked " + Shown(name) + ": " + why;
      }
      record += std::to_string(st.st_ino) + " " + name + "\n";
    }
    UniqueFd file(openat(from, kLandingRecord, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!file.ok() ||
        write(file.get(), record.data(), record.size()) != static_cast<ssize_t>(record.size()) ||
        fsync(file.get()) != 0)
      return std::string("cannot write into the program folder: ") + std::strerror(errno);
  }
  for (std::size_t i = 0; i < characters.size(); ++i) {
    if (MoveFolder(from, to, characters[i])) continue;
    const std::string why = std::strerror(errno);
    for (std::size_t k = 0; k < i; ++k) MoveFolder(to, from, characters[k]);
    return "cannot move " + Shown(characters[i]) + " into the program folder: " + why;
  }
  fsync(to);
  return {};
}

// Why a path cannot be opened, in words for the message.
std::string OpenFailure(int error) {
  switch (error) {
    case ENOENT: return "there is no such file";
    case ENAMETOOLONG: return "its path is too long for the system";
    default: return std::strerror(error);
  }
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

void RemoveStaleImports(const std::string& programFolder) {
  UniqueFd programDir(open(programFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!programDir.ok()) return;
  // Only where a killed import can have left something, so that a start writes no lock file.
  if (StagingNames(programFolder).empty()) return;
  ImportLock lock(programDir.get());
  if (lock.Take(LOCK_EX | LOCK_NB)) RemoveStaleStaging(programDir.get(), programFolder);
}

ImportResult ImportPack(const std::string& archive, const std::string& programFolder,
                        const std::string& framePattern, const ImportLimits& limits) {
  ImportResult result;
  // Every reading goes to the one file opened here, whatever happens to its name meanwhile.
  UniqueFd file(open(archive.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!file.ok() || fstat(file.get(), &st) != 0) {
    result.error = OpenFailure(errno);
    return result;
  }
  if (!S_ISREG(st.st_mode)) {
    result.error =
        S_ISDIR(st.st_mode) ? "it is a folder, not a ZIP archive" : "it is not a plain file";
    return result;
  }
  Utf8Locale locale;
  if (!locale.Ok()) {
    result.error = "the C.UTF-8 locale is missing";
    return result;
  }
  if (Archive() == nullptr) {
    result.error = "libarchive 3 (libarchive.so.13) is missing";
    return result;
  }
  std::vector<RawEntry> entries;
  std::vector<std::string> names;
  result.error = ReadEntries(file.get(), nullptr, limits, entries);
  if (result.error.empty()) result.error = CheckEntryKinds(file.get(), limits.entries);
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
  // A clash refuses the pack with nothing written, the lock file's coming and going included,
  // unless a killed import may have left the folders it clashes with.
  if (result.error.empty()) result.error = CheckClashes(programFolder, plan.characters);
  if (!result.error.empty() && StagingNames(programFolder).empty()) return result;

  UniqueFd programDir(open(programFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!programDir.ok()) {
    const std::string why = OpenFailure(errno);
    result.error = "cannot open the program folder " + Shown(programFolder) + ": " + why;
    return result;
  }
  // What killed imports left goes first (and then the clashes are looked for again: a pack
  // that had landed in part clashes no more), unless another import is running; then this one
  // holds the lock shared until its folders have landed. Where the folder has no locks, no import
  // can tell what is stale, and nothing is removed.
  ImportLock lock(programDir.get());
  if (lock.Take(LOCK_EX | LOCK_NB)) RemoveStaleStaging(programDir.get(), programFolder);
  lock.Take(LOCK_SH);
  result.error = CheckClashes(programFolder, plan.characters);
  if (!result.error.empty()) return result;

  std::string temp = programFolder + "/" + std::string(kStagingPrefix) + "XXXXXX";
  if (mkdtemp(temp.data()) == nullptr) {
    const std::string why = OpenFailure(errno);
    result.error = "cannot write into the program folder " + Shown(programFolder) + ": " + why;
    return result;
  }
  {
    WorkingFolder inside(temp);
    result.error = inside.Ok() ? Unpack(file.get(), entries, items, limits)
                               : "cannot enter the temporary folder " + Shown(temp);
  }
  if (result.error.empty()) {
    UniqueFd staging(open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    result.error = staging.ok() ? MoveIntoPlace(staging.get(), programDir.get(), plan.characters)
                                : "cannot open the temporary folder " + Shown(temp);
  }
  std::error_code ignored;
  std::filesystem::remove_all(temp, ignored);
  if (!result.error.empty()) return result;
  result.ok = true;
  result.made = plan.characters;
  result.left = plan.left;
  return result;
}

}  // namespace wisplet::host
