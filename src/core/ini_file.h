// The settings files' INI format: reads a value the way the Windows profile functions do and
// writes one by changing only that line, in the file's own encoding, crash-safe on disk.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace wisplet {

// How a settings file's text is stored. A file with a byte-order mark keeps its encoding; a
// file without one is code page 932 unless it is valid UTF-8 holding a sequence of three or
// more bytes (every kana and kanji in UTF-8 is one; code page 932 text almost never forms one).
enum class IniEncoding { Cp932, Utf8, Utf8Bom, Utf16Le, Utf16Be };

IniEncoding DetectIniEncoding(std::string_view fileBytes);

// A value comes back cut to this many bytes of the file's encoding, never inside a character,
// as the profile functions' 511-byte buffer leaves it.
inline constexpr std::size_t kIniValueMaxBytes = 510;

// The value of key in section of a file held in memory, in UTF-8, or the empty string when the
// section or key is missing or the value cannot be converted. As the profile functions read
// hand-written files: lines end in CR LF, LF or CR; a header runs from "[" to the line's last
// "]"; a line whose first non-blank character is ";" is a comment; a key line without "="
// holds an empty value; only a section's first occurrence counts, and in it a key's first
// line. Names are trimmed of white space and match without regard to ASCII case (a double-byte
// character's trail byte compared exactly); the value is trimmed of white space, loses one
// pair of enclosing double quotes, ends at a NUL and is cut to kIniValueMaxBytes.
std::string IniReadText(std::string_view fileBytes, std::string_view section, std::string_view key);

// The file's new bytes after setting key in section to value (all UTF-8), or nullopt when the
// write must fail: a line break or NUL in any of them, a key name that could not be read back
// (one holding "=", or starting with ";" or "["), or text that the file cannot hold. Every line
// but the one written stays byte for byte; a new key goes after the last key of its section, a
// new section at the end, both with CRLF. A value that code page 932 cannot hold turns the
// file into UTF-8 with a byte-order mark (the same text), or fails where a line cannot convert.
std::optional<std::string> IniWriteText(std::string_view fileBytes, std::string_view section,
                                        std::string_view key, std::string_view value);

// IniReadText on the file at path; a missing or unreadable file reads as empty.
std::string IniRead(const std::string& path, std::string_view section, std::string_view key);

// IniWriteText on the file at path, written crash-safe (a temporary file renamed over it) and
// through a symbolic link to its target. A file that may not be written is left untouched; where
// the folder refuses the temporary file but the file may be written, it is rewritten in place.
// The result is for tests only: a failed write goes unnoticed by the program.
bool IniWrite(const std::string& path, std::string_view section, std::string_view key,
              std::string_view value);

}  // namespace wisplet
