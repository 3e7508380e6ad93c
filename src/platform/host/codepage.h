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

}  // namespace wisplet::host
