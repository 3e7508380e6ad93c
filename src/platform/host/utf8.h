// Well-formed UTF-8 read byte by byte, without the system's converters: they may lack the
// modules for it (a system without glibc's gconv modules has no UTF-32), and a name or a
// setting that is UTF-8 must read as text all the same.
#pragma once

#include <cstddef>
#include <string_view>

namespace wisplet::host {

// Whether every byte is ASCII, which reads alike in UTF-8 and in code page 932.
inline bool IsAscii(std::string_view s) {
  for (const char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Length of the well-formed UTF-8 sequence at s[i], or 0 when there is none (overlong forms,
// surrogates and values above U+10FFFF are not UTF-8).
inline std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
  const auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  unsigned low = 0x80, high = 0xBF;  // allowed range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) low = 0xA0;
    if (c == 0xED) high = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) low = 0x90;
    if (c == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < low || b(i + 1) > high) return 0;
  for (std::size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

// The code point of the well-formed sequence of length n at s[i] (Utf8SequenceLength's).
inline char32_t Utf8CodePointAt(std::string_view s, std::size_t i, std::size_t n) {
  const auto b = [&](std::size_t k) {
    return static_cast<char32_t>(static_cast<unsigned char>(s[k]));
  };
  if (n == 1) return b(i);
  char32_t point = b(i) & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) point = point << 6 | (b(i + k) & 0x3F);
  return point;
}

}  // namespace wisplet::host
