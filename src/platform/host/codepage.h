// Conversion between code page 932 (Shift_JIS as Windows extends it), the encoding of the
// settings files, and the UTF-8 the program works in, through the system's own converter.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wisplet::host {

// Both directions report a failure as nullopt and never substitute a character: a byte
// sequence that is not code page 932, or text that code page 932 cannot hold exactly (no
// "best fit" look-alike either), fails as a whole. NUL characters convert like any other.
std::optional<std::string> Cp932ToUtf8(std::string_view bytes);
std::optional<std::string> Utf8ToCp932(std::string_view utf8);

#ifndef _WIN32
// The code points of UTF-8 text, or nullopt when it is not well-formed UTF-8 (an overlong
// form, a surrogate, a value above U+10FFFF, a cut sequence).
std::optional<std::u32string> Utf8CodePoints(std::string_view utf8);

// A file or folder name as Linux stores it (bytes) read as text: the name itself where it is
// UTF-8, else its code page 932 reading (the names of packs unpacked from archives made on
// Japanese Windows), else nullopt. Code page 932 has duplicate codes, so the text may not
// convert back to the same bytes: a path must keep the name's own bytes.
std::optional<std::string> NameToUtf8(std::string_view name);

// NameToUtf8's text where there is one. A name that is neither UTF-8 nor code page 932 is read
// as whichever of the two leaves fewer bytes that begin no character (UTF-8 when as many),
// each such byte shown as U+FFFD REPLACEMENT CHARACTER: always text, never the name's bytes.
std::string NameToUtf8Replacing(std::string_view name);
#endif

}  // namespace wisplet::host
