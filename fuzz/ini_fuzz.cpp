// Fuzz target for the settings files' INI reader and writer: any bytes as a file, with a
// section, key and value taken from the input. Aborts when a written value does not read back,
// when a write touched a line it had no business with, or when writing again changes the file.
//
// Input: three length bytes (section, key, value), then those strings, then the file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini_file.h"
#include "platform/host/codepage.h"

namespace {

using wisplet::IniEncoding;

void Fail(const char* what) {
  std::fprintf(stderr, "invariant broken: %s\n", what);
  std::abort();
}

bool IsWhite(char c) {
  return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

bool ValidUtf8(std::string_view s) {
  // The strict form: what iconv accepts as UTF-8 and the writer accepts as a value.
  for (size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3
             : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    std::uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (size_t k = 1; k < n; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// A value the profile read gives back exactly as written.
bool ReadsBackAsWritten(std::string_view v) {
  if (!ValidUtf8(v)) return false;
  for (char c : v)
    if (c == '\r' || c == '\n' || c == '\0') return false;
  if (!v.empty() && (IsWhite(v.front()) || IsWhite(v.back()))) return false;
  // The read drops one pair of enclosing quotes of either kind.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
    return false;
  return true;
}

// A file's text as a sequence of units (bytes, or 16-bit units for UTF-16), so that lines can
// be compared however the file is encoded.
std::vector<std::uint32_t> Units(std::string_view bytes) {
  std::vector<std::uint32_t> units;
  const IniEncoding e = wisplet::DetectIniEncoding(bytes);
  if (e == IniEncoding::Utf16Le || e == IniEncoding::Utf16Be) {
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      const auto b0 = static_cast<unsigned char>(bytes[i]);
      const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
      units.push_back(e == IniEncoding::Utf16Be ? (b0 << 8 | b1) : (b1 << 8 | b0));
    }
    return units;
  }
  if (e == IniEncoding::Utf8Bom) bytes.remove_prefix(3);
  for (char c : bytes) units.push_back(static_cast<unsigned char>(c));
  return units;
}

using Line = std::vector<std::uint32_t>;  // a line with its line end (CR LF, LF or CR)

std::vector<Line> Lines(const std::vector<std::uint32_t>& units) {
  std::vector<Line> lines;
  Line line;
  for (size_t i = 0; i < units.size(); ++i) {
    line.push_back(units[i]);
    const bool crlf = units[i] == '\r' && i + 1 < units.size() && units[i + 1] == '\n';
    if (crlf) continue;
    if (units[i] == '\r' || units[i] == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

// Every old line is still there, in order, except at most one: the line written to (which
// keeps its text up to its "="), or a last line without line end that gained one.
void CheckUntouchedLines(std::string_view before, std::string_view after) {
  std::string oldText(before);
  const IniEncoding oldEncoding = wisplet::DetectIniEncoding(before);
  const IniEncoding newEncoding = wisplet::DetectIniEncoding(after);
  const bool ascii = std::all_of(after.begin(), after.end(),
                                 [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  // ASCII reads alike as UTF-8 and as code page 932: a UTF-8 file may turn into it.
  const bool sameText = ascii && oldEncoding == IniEncoding::Utf8;
  if (newEncoding != oldEncoding && !sameText) {
    // The only change of encoding a write makes: to UTF-8 with a mark, the same text.
    if (newEncoding != IniEncoding::Utf8Bom) Fail("file changed to an encoding other than UTF-8");
    if (oldEncoding == IniEncoding::Cp932) {
      // Line by line: a line that does not convert may only be the one written to, which
      // the line check below finds.
      oldText.clear();
      for (const Line& line : Lines(Units(before))) {
        std::string bytes(line.begin(), line.end());
        auto utf8 = wisplet::host::Cp932ToUtf8(bytes);
        oldText += utf8 ? *utf8 : bytes;
      }
    } else if (oldEncoding != IniEncoding::Utf8) {
      Fail("a file with a byte-order mark changed its encoding");
    }
    oldText = "\xEF\xBB\xBF" + oldText;
  }
  const std::vector<Line> a = Lines(Units(oldText));
  const std::vector<Line> b = Lines(Units(after));
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  const size_t changed = a.size() - prefix - suffix;
  if (changed > 1) Fail("a write changed more than one line");
  if (changed == 1) {
    Line kept = a[prefix];
    while (!kept.empty() && (kept.back() == '\r' || kept.back() == '\n')) kept.pop_back();
    for (size_t i = 0; i < kept.size(); ++i) {
      if (kept[i] == '=') {
        kept.resize(i + 1);
        break;
      }
    }
    if (prefix >= b.size() || b[prefix].size() < kept.size() ||
        !std::equal(kept.begin(), kept.end(), b[prefix].begin()))
      Fail("the line written to lost its key");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const size_t sectionSize = data[0] % 17, keySize = data[1] % 17, valueSize = data[2] % 65;
  if (size < 3 + sectionSize + keySize + valueSize) return 0;
  const char* p = reinterpret_cast<const char*>(data) + 3;
  const std::string section(p, sectionSize);
  const std::string key(p + sectionSize, keySize);
  const std::string value(p + sectionSize + keySize, valueSize);
  const std::string_view file(p + sectionSize + keySize + valueSize,
                              size - 3 - sectionSize - keySize - valueSize);

  (void)wisplet::IniReadText(file, section, key);
  const std::optional<std::string> after = wisplet::IniWriteText(file, section, key, value);
  if (!after) return 0;
  if (ReadsBackAsWritten(value) && wisplet::IniReadText(*after, section, key) != value)
    Fail("a written value does not read back");
  CheckUntouchedLines(file, *after);
  if (wisplet::IniWriteText(*after, section, key, value) != after)
    Fail("writing the same value again changed the file");
  return 0;
}
