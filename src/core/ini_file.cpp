// The settings files' INI reader and writer: line rules of the Windows profile functions, the
// file's encoding kept, and a write that changes one line only.
#include "core/ini_file.h"

#include <cstdint>

#include "platform/host/codepage.h"
#include "platform/host/files.h"
#include "platform/host/utf8.h"

namespace wisplet {
namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeBom = "\xFF\xFE";
constexpr std::string_view kUtf16BeBom = "\xFE\xFF";
constexpr std::string_view kNewLine = "\r\n";  // what the profile functions write

// ---- UTF-8 and UTF-16 (algorithmic, no code page table involved)

struct Utf8Scan {
  bool valid = true;
  bool hasLongSequence = false;  // a sequence of three or more bytes
};

Utf8Scan ScanUtf8(std::string_view s) {
  Utf8Scan scan;
  for (size_t i = 0; i < s.size();) {
    size_t n = host::Utf8SequenceLength(s, i);
    if (n == 0) {
      scan.valid = false;
      return scan;
    }
    if (n >= 3) scan.hasLongSequence = true;
    i += n;
  }
  return scan;
}

bool IsValidUtf8(std::string_view s) { return ScanUtf8(s).valid; }

void AppendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xF0 | (cp >> 18));
    out += char(0x80 | ((cp >> 12) & 0x3F));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}

// A UTF-16 file's text is worked on as WTF-8: UTF-8 that also encodes lone surrogates, so that
// any sequence of 16-bit units, also one that is not valid UTF-16, comes back unit for unit.
std::string Utf16ToWtf8(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() * 3 / 2);
  const size_t units = bytes.size() / 2;
  const auto unit = [&](size_t k) -> std::uint32_t {
    const auto b0 = static_cast<unsigned char>(bytes[2 * k]);
    const auto b1 = static_cast<unsigned char>(bytes[2 * k + 1]);
    return bigEndian ? (b0 << 8 | b1) : (b1 << 8 | b0);
  };
  for (size_t k = 0; k < units; ++k) {
    std::uint32_t u = unit(k);
    if (u >= 0xD800 && u <= 0xDBFF && k + 1 < units) {
      std::uint32_t next = unit(k + 1);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (next - 0xDC00));
        ++k;
        continue;
      }
    }
    AppendUtf8(out, u);
  }
  return out;
}

// The reverse of Utf16ToWtf8; nullopt for bytes that are not WTF-8, which never happens for
// text made by Utf16ToWtf8 and joined with valid UTF-8 at line boundaries.
std::optional<std::string> Wtf8ToUtf16(std::string_view s, bool bigEndian) {
  std::string out;
  out.reserve(s.size() * 2);
  const auto put = [&](std::uint32_t u) {
    if (bigEndian) {
      out += char(u >> 8);
      out += char(u & 0xFF);
    } else {
      out += char(u & 0xFF);
      out += char(u >> 8);
    }
  };
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return std::nullopt;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return std::nullopt;
      cp = cp << 6 | (t & 0x3F);
    }
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
    i += n;
  }
  return out;
}

// ---- the file's text as the line rules see it

// Code page 932 keeps ASCII bytes for ASCII, but the trail byte of a double-byte character may
// be an ASCII letter, "[", "]" or "\": the line rules step over whole characters there.
bool IsCp932Lead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsCp932Trail(unsigned char c) { return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC); }

struct IniText {
  IniEncoding encoding = IniEncoding::Cp932;
  // Without the byte-order mark. Code page 932 and UTF-8 as stored; UTF-16 as WTF-8. In each,
  // CR, LF, white space, "[", "]", ";", "=" and '"' are the ASCII bytes.
  std::string body;
  std::string oddByte;  // UTF-16: a last byte without its partner, kept at the file's end
};

bool DoubleByte(IniEncoding e) { return e == IniEncoding::Cp932; }

IniText DecodeText(std::string_view bytes) {
  IniText text;
  text.encoding = DetectIniEncoding(bytes);
  switch (text.encoding) {
    case IniEncoding::Utf8Bom:
      text.body = bytes.substr(kUtf8Bom.size());
      break;
    case IniEncoding::Utf16Le:
    case IniEncoding::Utf16Be: {
      std::string_view units = bytes.substr(2);
      if (units.size() % 2 != 0) {
        text.oddByte.assign(1, units.back());
        units.remove_suffix(1);
      }
      text.body = Utf16ToWtf8(units, text.encoding == IniEncoding::Utf16Be);
      break;
    }
    case IniEncoding::Cp932:
    case IniEncoding::Utf8:
      text.body = bytes;
      break;
  }
  return text;
}

std::optional<std::string> EncodeText(const IniText& text) {
  switch (text.encoding) {
    case IniEncoding::Utf8Bom:
      return std::string(kUtf8Bom) + text.body;
    case IniEncoding::Utf16Le:
    case IniEncoding::Utf16Be: {
      const bool be = text.encoding == IniEncoding::Utf16Be;
      auto units = Wtf8ToUtf16(text.body, be);
      if (!units) return std::nullopt;
      return std::string(be ? kUtf16BeBom : kUtf16LeBom) + *units + text.oddByte;
    }
    case IniEncoding::Cp932:
    case IniEncoding::Utf8:
      return text.body;
  }
  return std::nullopt;
}

// UTF-8 text in the file's form; nullopt when the file's encoding cannot hold it.
std::optional<std::string> ToFileForm(std::string_view utf8, IniEncoding e) {
  if (e == IniEncoding::Cp932) return host::Utf8ToCp932(utf8);
  return std::string(utf8);
}

// A value in the file's form as UTF-8; nullopt when it is not valid in the file's encoding.
std::optional<std::string> FromFileForm(std::string_view text, IniEncoding e) {
  if (e == IniEncoding::Cp932) return host::Cp932ToUtf8(text);
  if (!IsValidUtf8(text)) return std::nullopt;  // also refuses a UTF-16 file's lone surrogates
  return std::string(text);
}

// The first kIniValueMaxBytes bytes of a value, in the file's encoding, without a cut character.
std::string_view CutValue(std::string_view v, IniEncoding e) {
  switch (e) {
    case IniEncoding::Cp932: {
      size_t i = 0;
      while (i < v.size()) {
        size_t n = IsCp932Lead(static_cast<unsigned char>(v[i])) && i + 1 < v.size() &&
                           IsCp932Trail(static_cast<unsigned char>(v[i + 1]))
                       ? 2
                       : 1;
        if (i + n > kIniValueMaxBytes) break;
        i += n;
      }
      return v.substr(0, i);
    }
    case IniEncoding::Utf8:
    case IniEncoding::Utf8Bom: {
      if (v.size() <= kIniValueMaxBytes) return v;
      size_t cut = kIniValueMaxBytes;
      // Back off continuation bytes, at most the three a sequence can have.
      for (int k = 0; k < 3 && (static_cast<unsigned char>(v[cut]) & 0xC0) == 0x80; ++k) --cut;
      return v.substr(0, cut);
    }
    case IniEncoding::Utf16Le:
    case IniEncoding::Utf16Be: {
      // Counted in 16-bit units of the file: a four-byte WTF-8 sequence is a surrogate pair.
      size_t bytes = 0, i = 0;
      while (i < v.size()) {
        const auto c = static_cast<unsigned char>(v[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (i + n > v.size()) n = v.size() - i;
        size_t units = n == 4 ? 2 : 1;
        if (bytes + 2 * units > kIniValueMaxBytes) break;
        bytes += 2 * units;
        i += n;
      }
      return v.substr(0, i);
    }
  }
  return v;
}

// ---- lines

bool IsWhite(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsWhite(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsWhite(s.back())) s.remove_suffix(1);
  return s;
}

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

// Section and key names match without regard to the case of ASCII letters, but a double-byte
// character's trail byte is compared exactly: 0x82 0x60 ("Ａ") is not 0x82 0x80.
bool NamesMatch(std::string_view a, std::string_view b, bool doubleByte) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (doubleByte && IsCp932Lead(static_cast<unsigned char>(a[i])) && i + 1 < a.size() &&
        IsCp932Trail(static_cast<unsigned char>(a[i + 1]))) {
      if (a[i] != b[i] || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  }
  return true;
}

struct LineSpan {
  size_t begin = 0;
  size_t end = 0;   // end of the line's text, before its line end
  size_t next = 0;  // after its line end (CR LF, LF or CR); end when it has none
};

LineSpan LineAt(std::string_view body, size_t begin) {
  LineSpan line;
  line.begin = begin;
  size_t brk = body.find_first_of("\r\n", begin);
  if (brk == std::string_view::npos) {
    line.end = line.next = body.size();
  } else {
    line.end = brk;
    line.next = brk + ((body[brk] == '\r' && brk + 1 < body.size() && body[brk + 1] == '\n') ? 2 : 1);
  }
  return line;
}

enum class LineKind { Blank, Comment, Section, Key, Malformed };

struct IniLine {
  LineKind kind = LineKind::Blank;
  std::string_view name;    // trimmed section or key name
  std::string_view value;   // a key's value as stored, trimmed
  size_t equalsEnd = 0;     // offset in the line just after its "="
  size_t valueStart = 0;    // offset in the line after "=" and the blanks that follow it
  bool hasEquals = false;
};

IniLine ParseLine(std::string_view text, bool doubleByte) {
  IniLine line;
  size_t first = 0;
  while (first < text.size() && IsWhite(text[first])) ++first;
  if (first == text.size()) return line;  // Blank
  if (text[first] == ';') {
    line.kind = LineKind::Comment;
    return line;
  }
  if (text[first] == '[') {
    // The name runs to the line's last "]", which must be a character of its own.
    size_t close = std::string_view::npos;
    for (size_t i = first + 1; i < text.size(); ++i) {
      if (doubleByte && IsCp932Lead(static_cast<unsigned char>(text[i])) && i + 1 < text.size() &&
          IsCp932Trail(static_cast<unsigned char>(text[i + 1]))) {
        ++i;
        continue;
      }
      if (text[i] == ']') close = i;
    }
    if (close == std::string_view::npos) {
      line.kind = LineKind::Malformed;
      return line;
    }
    line.kind = LineKind::Section;
    line.name = Trim(text.substr(first + 1, close - first - 1));
    return line;
  }
  line.kind = LineKind::Key;
  size_t eq = text.find('=', first);  // "=" is never a trail byte
  if (eq == std::string_view::npos) {
    line.name = Trim(text);
    line.valueStart = text.size();
    return line;
  }
  line.hasEquals = true;
  line.name = Trim(text.substr(0, eq));
  line.equalsEnd = line.valueStart = eq + 1;
  while (line.valueStart < text.size() && IsWhite(text[line.valueStart])) ++line.valueStart;
  line.value = Trim(text.substr(eq + 1));
  return line;
}

// Where a section and a key stand in a file: only a section's first occurrence counts, and
// in it only the first key of a name.
struct IniLookup {
  bool sectionFound = false;
  LineSpan lastOfSection;  // its header or its last key line: where a new key goes after
  bool keyFound = false;
  LineSpan keyLine;
  IniLine key;
};

IniLookup FindKey(std::string_view body, std::string_view section, std::string_view key,
                  bool doubleByte) {
  IniLookup found;
  for (size_t pos = 0; pos < body.size();) {
    LineSpan span = LineAt(body, pos);
    pos = span.next;
    IniLine line = ParseLine(body.substr(span.begin, span.end - span.begin), doubleByte);
    if (line.kind == LineKind::Section) {
      if (found.sectionFound) break;  // the end of the section's first occurrence
      if (NamesMatch(line.name, section, doubleByte)) {
        found.sectionFound = true;
        found.lastOfSection = span;
      }
    } else if (line.kind == LineKind::Key && found.sectionFound) {
      found.lastOfSection = span;
      if (NamesMatch(line.name, key, doubleByte)) {
        found.keyFound = true;
        found.keyLine = span;
        found.key = line;
        break;
      }
    }
  }
  return found;
}

bool HasLineBreakOrNul(std::string_view s) {
  return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

// Sets the key in text, whose body is in its encoding's form. False when the encoding cannot
// hold one of the names or the value.
bool SetKey(IniText& text, std::string_view section, std::string_view key, std::string_view value) {
  auto sectionF = ToFileForm(section, text.encoding);
  auto keyF = ToFileForm(key, text.encoding);
  auto valueF = ToFileForm(value, text.encoding);
  if (!sectionF || !keyF || !valueF) return false;
  const bool dbcs = DoubleByte(text.encoding);
  std::string& body = text.body;
  IniLookup found = FindKey(body, *sectionF, *keyF, dbcs);
  if (found.keyFound) {
    // The blanks after "=" stay, unless the value brings blanks of its own, which would
    // otherwise pile up on every write of it.
    const bool ownBlanks = !valueF->empty() && IsWhite(valueF->front());
    const size_t from = found.keyLine.begin + (ownBlanks ? found.key.equalsEnd : found.key.valueStart);
    if (found.key.hasEquals)
      body.replace(from, found.keyLine.end - from, *valueF);
    else
      body.insert(found.keyLine.end, "=" + *valueF);
  } else if (found.sectionFound) {
    const LineSpan& after = found.lastOfSection;
    std::string add = (after.next == after.end) ? std::string(kNewLine) : std::string();
    add += *keyF + "=" + *valueF + std::string(kNewLine);
    body.insert(after.next, add);
  } else {
    if (!body.empty() && body.back() != '\n' && body.back() != '\r') body += kNewLine;
    body += "[" + *sectionF + "]" + std::string(kNewLine);
    body += *keyF + "=" + *valueF + std::string(kNewLine);
  }
  return true;
}

// The same text as UTF-8 with a byte-order mark; false when a line is not valid in the
// file's encoding, so that such a file is never rewritten in another one.
bool ConvertToUtf8Bom(IniText& text) {
  if (text.encoding == IniEncoding::Cp932) {
    auto utf8 = host::Cp932ToUtf8(text.body);
    if (!utf8) return false;
    text.body = std::move(*utf8);
  } else if (!IsValidUtf8(text.body) || !text.oddByte.empty()) {
    return false;
  }
  text.oddByte.clear();
  text.encoding = IniEncoding::Utf8Bom;
  return true;
}

}  // namespace

IniEncoding DetectIniEncoding(std::string_view bytes) {
  if (bytes.starts_with(kUtf8Bom)) return IniEncoding::Utf8Bom;
  if (bytes.starts_with(kUtf16LeBom)) return IniEncoding::Utf16Le;
  if (bytes.starts_with(kUtf16BeBom)) return IniEncoding::Utf16Be;
  Utf8Scan scan = ScanUtf8(bytes);
  return scan.valid && scan.hasLongSequence ? IniEncoding::Utf8 : IniEncoding::Cp932;
}

std::string IniReadText(std::string_view fileBytes, std::string_view section,
                        std::string_view key) {
  if (!IsValidUtf8(section) || !IsValidUtf8(key)) return {};
  IniText text = DecodeText(fileBytes);
  auto sectionF = ToFileForm(Trim(section), text.encoding);
  auto keyF = ToFileForm(Trim(key), text.encoding);
  if (!sectionF || !keyF) return {};  // a name the file cannot hold is in no line of it
  IniLookup found = FindKey(text.body, *sectionF, *keyF, DoubleByte(text.encoding));
  if (!found.keyFound) return {};
  std::string_view value = found.key.value;
  // One pair of enclosing quotes goes, double or single, as the profile functions drop them.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  // The profile functions hand the value over as a C string.
  value = value.substr(0, value.find('\0'));
  auto utf8 = FromFileForm(CutValue(value, text.encoding), text.encoding);
  return utf8 ? *utf8 : std::string();
}

std::optional<std::string> IniWriteText(std::string_view fileBytes, std::string_view section,
                                        std::string_view key, std::string_view value) {
  if (!IsValidUtf8(section) || !IsValidUtf8(key) || !IsValidUtf8(value)) return std::nullopt;
  // A line break would end the line early and write a second, unrelated line.
  if (HasLineBreakOrNul(section) || HasLineBreakOrNul(key) || HasLineBreakOrNul(value))
    return std::nullopt;
  section = Trim(section);
  key = Trim(key);
  if (key.find('=') != std::string_view::npos || key.starts_with(';') || key.starts_with('['))
    return std::nullopt;

  IniText text = DecodeText(fileBytes);
  if (!SetKey(text, section, key, value)) {
    // Only code page 932 lacks characters; the file becomes UTF-8 with the same text.
    IniText wide = DecodeText(fileBytes);
    if (!ConvertToUtf8Bom(wide) || !SetKey(wide, section, key, value)) return std::nullopt;
    text = std::move(wide);
  }
  auto bytes = EncodeText(text);
  if (!bytes) return std::nullopt;
  // A file without a mark must read back in the encoding it was written in: code page 932
  // text that became valid UTF-8, or UTF-8 that lost its last long sequence, would change
  // meaning on the next read. Such a file gets the mark instead (ASCII reads alike in both).
  const bool unmarked = text.encoding == IniEncoding::Cp932 || text.encoding == IniEncoding::Utf8;
  if (unmarked && DetectIniEncoding(*bytes) != text.encoding && !host::IsAscii(*bytes)) {
    if (!ConvertToUtf8Bom(text)) return std::nullopt;
    bytes = EncodeText(text);
  }
  return bytes;
}

std::string IniRead(const std::string& path, std::string_view section, std::string_view key) {
  host::FileBytes file = host::ReadWholeFile(path);
  if (file.status != host::ReadStatus::Ok) return {};
  return IniReadText(file.bytes, section, key);
}

bool IniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value) {
  auto target = host::ResolveWriteTarget(path);
  if (!target) return false;
  host::FileBytes file = host::ReadWholeFile(*target);
  // A file that exists but cannot be read must not be replaced by one holding a single key.
  if (file.status == host::ReadStatus::Failed) return false;
  const bool exists = file.status == host::ReadStatus::Ok;
  auto bytes = IniWriteText(file.bytes, section, key, value);
  if (!bytes) return false;
  if (exists && !host::MayWriteFile(*target)) return false;
  if (exists && *bytes == file.bytes) {
    // Nothing to change; still clear what an interrupted write may have left.
    host::RemoveStaleTemp(*target);
    return true;
  }
  if (host::MayCreateInFolder(*target)) {
    switch (host::ReplaceFileAtomically(*target, *bytes)) {
      case host::ReplaceStatus::Ok: return true;
      case host::ReplaceStatus::Failed: return false;
      case host::ReplaceStatus::TempRefused: break;
    }
  }
  if (!exists) return false;  // a new file needs the folder
  return host::WriteFileInPlace(*target, *bytes);
}

}  // namespace wisplet
