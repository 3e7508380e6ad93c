// Picture files made by the tests, byte by byte: BMP headers and 24-bit BMPs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wisplet::win32::testing {

using Bytes = std::string;

inline void Put16(Bytes& b, std::uint32_t v) {
  b += static_cast<char>(v & 0xFF);
  b += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// 0x00BBGGRR as a picture box reports it.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
  return r | (g << 8) | (b << 16);
}

inline Bytes BitmapInfoHeader(std::int32_t width, std::int32_t height, int bits, std::uint32_t colours = 0) {
  Bytes b;
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, bits);
  Put32(b, 0);  // BI_RGB
  Put32(b, 0);
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, colours);
  Put32(b, 0);
  return b;
}

inline Bytes FileHeader(const Bytes& rest, std::uint32_t pixelOffset) {
  Bytes b = "BM";
  Put32(b, static_cast<std::uint32_t>(14 + rest.size()));
  Put32(b, 0);
  Put32(b, pixelOffset);
  return b + rest;
}

// A 24-bit BMP of rows given top to bottom, stored bottom-up as usual.
inline Bytes Bmp24(int width, const std::vector<std::vector<std::uint32_t>>& rows) {
  Bytes pixels;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    Bytes line;
    for (std::uint32_t c : *row) {
      line += static_cast<char>((c >> 16) & 0xFF);  // blue
      line += static_cast<char>((c >> 8) & 0xFF);
      line += static_cast<char>(c & 0xFF);
    }
    while (line.size() % 4) line += '\0';
    pixels += line;
  }
  return FileHeader(BitmapInfoHeader(width, static_cast<int>(rows.size()), 24) + pixels, 54);
}

}  // namespace wisplet::win32::testing
