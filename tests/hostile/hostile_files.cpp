// Byte builders of the hostile files.
#include "hostile_files.h"

#include <random>
#include <vector>

#include "e2e_pictures.h"
#include "e2e_program.h"

namespace wisplet::hostile {
namespace {

void U16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xff);
  s += static_cast<char>((v >> 8) & 0xff);
}
void U32(std::string& s, std::uint32_t v) {
  U16(s, v);
  U16(s, v >> 16);
}

}  // namespace

std::string BmpHeaderOnly(std::int32_t width, std::int32_t height) {
  const std::string pixels(16, '\x5a');
  std::string s = "BM";
  U32(s, 54 + static_cast<std::uint32_t>(pixels.size()));
  U32(s, 0);
  U32(s, 54);  // pixels start after the two headers
  U32(s, 40);
  U32(s, static_cast<std::uint32_t>(width));
  U32(s, static_cast<std::uint32_t>(height));
  U16(s, 1);   // planes
  U16(s, 24);  // bits a pixel
  U32(s, 0);   // uncompressed
  U32(s, 0);   // image size: may be 0 for uncompressed pictures
  U32(s, 3780);
  U32(s, 3780);
  U32(s, 0);
  U32(s, 0);
  return s + pixels;
}

std::string PlainGif(int width, int height) {
  const std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width) * height, 0x3080C0);
  const std::vector<std::uint8_t> bytes = e2e::EncodeGif(width, height, rgb);
  return std::string(bytes.begin(), bytes.end());
}

std::string IconWithoutImage() { return std::string("\0\0\1\0\0\0", 6); }

std::string IconPointingPastItsEnd() {
  std::string s = IconWithoutImage();
  s[4] = 1;  // one image
  s += std::string("\x10\x10\0\0", 4);  // 16 x 16, no palette
  U16(s, 1);                              // planes
  U16(s, 32);                             // bits a pixel
  U32(s, 1128);                           // bytes of the image
  U32(s, 5000);                           // where it starts: far past the end
  return s;
}

std::string GifWithoutImage(int width, int height) {
  std::string s = "GIF89a";
  U16(s, static_cast<std::uint32_t>(width));
  U16(s, static_cast<std::uint32_t>(height));
  s += std::string("\0\0\0", 3);  // no colour table, background 0, no aspect ratio
  return s + ";";                  // the trailer
}

std::string Junk(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string s;
  s.reserve(count);
  // Bytes that start no header and never form a valid line: lone trail bytes, unassigned
  // single bytes and lead bytes followed by a byte that cannot trail.
  static const char kBad[] = {'\x80', '\xA0', '\xFD', '\xFE', '\xFF', '\x82'};
  static const char* const kEnds[] = {"\r\n", "\n", "\r"};
  std::size_t lineLength = 1 << 20;  // the first line is a megabyte long
  while (s.size() < count) {
    std::size_t n = std::min(lineLength, count - s.size());
    for (std::size_t i = 0; i < n; ++i) {
      const unsigned r = random();
      if (i == 0 || r % 4 != 0) s += kBad[r % sizeof kBad];
      else s += static_cast<char>('!' + (r >> 8) % 90);  // printable, '=' and ']' too
    }
    s += kEnds[random() % 3];
    lineLength = random() % 3 == 0 ? random() % 20000 : random() % 120;
  }
  s.resize(count - 2);
  return s + "\r\n";
}

std::string Cp932(const std::string& utf8) { return e2e::Cp932(utf8); }

std::string Utf8WithMark(const std::string& utf8) { return "\xEF\xBB\xBF" + utf8; }

}  // namespace wisplet::hostile
