// Minimal encoders: uncompressed BMP and ICO, GIF with literal-only LZW codes, PNG with
// stored deflate blocks. Enough for small test frames and a screenshot, nothing more.
#include "e2e_pictures.h"

#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>

namespace wisplet::e2e {
namespace {

// Turns pixels held as 0xRRGGBB, top row first, into whole picture files in memory. Encode paints
// a FramePicture through Pixels and passes the result to the encoder of the chosen format, which
// collects its file in a Bytes. Payloads are built before the headers and chunks that state their
// length. BMP and ICO share their row layout and info header, while PNG has its own chunks and
// checksums. The encoders expect width times height pixels and do not check for them.
class Bytes {
 public:
  void U8(std::uint32_t v) { b.push_back(static_cast<std::uint8_t>(v)); }
  // Low byte first: U16(0x1234) writes 34 12. U8 keeps only the low eight bits, so callers shift
  // without masking.
  void U16(std::uint32_t v) { U8(v), U8(v >> 8); }
  void U32(std::uint32_t v) { U16(v), U16(v >> 16); }
  void U32BigEndian(std::uint32_t v) { U8(v >> 24), U8(v >> 16), U8(v >> 8), U8(v); }
  void Text(const char* s) {
    while (*s != 0) U8(static_cast<unsigned char>(*s++));
  }
  void Append(const std::vector<std::uint8_t>& more) {
    b.insert(b.end(), more.begin(), more.end());
  }
  std::vector<std::uint8_t> b;
};

std::uint32_t At(const std::vector<std::uint32_t>& rgb, int width, int x, int y) {
  return rgb[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
             static_cast<std::size_t>(x)];
}

// Rows bottom-up, blue-green-red, each padded to four bytes: the DIB of BMP and ICO files.
std::vector<std::uint8_t> BottomUpRows(int width, int height,
                                       const std::vector<std::uint32_t>& rgb) {
  Bytes out;
  // The outer remainder turns a padding of 4 into 0: width 5 gives 15 bytes and 1 of padding,
  // width 4 gives 12 and none.
  const int padding = (4 - (width * 3) % 4) % 4;
  for (int y = height - 1; y >= 0; --y) {
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = At(rgb, width, x, y);
      out.U8(c), out.U8(c >> 8), out.U8(c >> 16);
    }
    for (int i = 0; i < padding; ++i) out.U8(0);
  }
  return out.b;
}

// A positive height tells readers that the rows run bottom-up, as BottomUpRows writes them.
void InfoHeader(Bytes& out, int width, int height, std::uint32_t imageBytes) {
  out.U32(40);
  out.U32(static_cast<std::uint32_t>(width));
  out.U32(static_cast<std::uint32_t>(height));
  out.U16(1);   // planes
  out.U16(24);  // bits per pixel
  out.U32(0);   // BI_RGB
  out.U32(imageBytes);
  // The unit is pixels per metre: 96 / 0.0254 is 3779.5, rounded up.
  out.U32(3780), out.U32(3780);  // 96 DPI
  out.U32(0), out.U32(0);
}

// Inverting on entry and exit lets a result be passed back as crc to continue over more data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
  crc = ~crc;
  for (std::size_t i = 0; i < n; ++i) {
    crc ^= data[i];
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void PngChunk(Bytes& out, const char* type, const std::vector<std::uint8_t>& data) {
  out.U32BigEndian(static_cast<std::uint32_t>(data.size()));
  // The checksum covers the type and the data but not the length, so these two are joined first.
  // The type must have four characters.
  std::vector<std::uint8_t> typed(type, type + 4);
  typed.insert(typed.end(), data.begin(), data.end());
  out.Append(typed);
  out.U32BigEndian(Crc32(typed.data(), typed.size()));
}

}  // namespace

std::vector<std::uint32_t> FramePicture::Pixels() const {
  std::vector<std::uint32_t> rgb(static_cast<std::size_t>(width) * height, key);
  for (const ColouredRect& part : parts) {
    const Rect& r = part.rect;
    // Parts are clipped to the picture: x = -2 with width 5 paints columns 0 to 2. Later parts
    // paint over earlier ones.
    for (int y = std::max(0, r.y); y < std::min(height, r.y + r.height); ++y)
      for (int x = std::max(0, r.x); x < std::min(width, r.x + r.width); ++x)
        rgb[static_cast<std::size_t>(y) * width + x] = part.colour;
  }
  return rgb;
}

// The transparent colour is that of the top-left pixel, not the key field. A part that covers this
// corner therefore makes its own colour the transparent one.
Mask FramePicture::Shape() const {
  const std::vector<std::uint32_t> rgb = Pixels();
  Mask m(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (At(rgb, width, x, y) != rgb[0]) m.Set(x, y);
  return m;
}

std::vector<std::uint8_t> EncodeBmp(int width, int height, const std::vector<std::uint32_t>& rgb) {
  const std::vector<std::uint8_t> rows = BottomUpRows(width, height, rgb);
  Bytes out;
  out.Text("BM");
  // The two headers take 14 and 40 bytes. A 16 x 16 picture has 16 rows of 48 bytes, 768 in all,
  // so the file is 822 bytes long and its pixels start at 54.
  out.U32(static_cast<std::uint32_t>(14 + 40 + rows.size()));
  out.U32(0);
  out.U32(14 + 40);
  InfoHeader(out, width, height, static_cast<std::uint32_t>(rows.size()));
  out.Append(rows);
  return out.b;
}

std::vector<std::uint8_t> EncodeIco(int width, int height, const std::vector<std::uint32_t>& rgb) {
  const std::vector<std::uint8_t> rows = BottomUpRows(width, height, rgb);
  // The AND mask: one bit a pixel, rows padded to four bytes, all clear (every pixel opaque).
  const std::size_t maskBytes = static_cast<std::size_t>((width + 31) / 32 * 4) * height;
  // For 16 x 16 the colour rows take 768 bytes and the mask 16 rows of 4, so this is 832; the
  // directory entry below adds the info header and states 872.
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(rows.size() + maskBytes);
  Bytes out;
  out.U16(0), out.U16(1), out.U16(1);  // reserved, type icon, one image
  // The size fields are one byte each, and 0 stands for 256.
  out.U8(width >= 256 ? 0 : width), out.U8(height >= 256 ? 0 : height);
  out.U8(0), out.U8(0);   // no palette, reserved
  out.U16(1), out.U16(24);
  out.U32(40 + imageBytes);
  // The image starts after the 6-byte directory and its single 16-byte entry.
  out.U32(6 + 16);
  InfoHeader(out, width, 2 * height, imageBytes);  // an icon's DIB counts the mask's rows too
  out.Append(rows);
  out.b.insert(out.b.end(), maskBytes, 0);
  return out.b;
}

std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<std::uint32_t>& rgb) {
  std::map<std::uint32_t, int> index;
  std::vector<std::uint32_t> palette;
  // Colours get their index in order of first appearance; emplace succeeds only for a new one.
  for (std::uint32_t c : rgb)
    if (index.emplace(c, static_cast<int>(palette.size())).second) palette.push_back(c);
  // This must come before the resize, which would cut a longer palette and leave indexes pointing
  // past it. The resize then fills the table to the 256 entries that the header declares.
  if (palette.size() > 256) throw std::invalid_argument("more than 256 colours");
  palette.resize(256, 0);

  Bytes out;
  out.Text("GIF89a");
  out.U16(static_cast<std::uint32_t>(width)), out.U16(static_cast<std::uint32_t>(height));
  out.U8(0xF7), out.U8(0), out.U8(0);  // global table of 256 colours
  for (std::uint32_t c : palette) out.U8(c >> 16), out.U8(c >> 8), out.U8(c);
  out.U8(0x2C);  // image descriptor
  out.U16(0), out.U16(0);
  out.U16(static_cast<std::uint32_t>(width)), out.U16(static_cast<std::uint32_t>(height));
  out.U8(0);
  out.U8(8);  // minimum code size

  // Every pixel as a literal 9-bit code, with a clear code before the table would make the
  // codes grow to 10 bits: valid LZW that any decoder reads.
  constexpr std::uint32_t kClear = 256, kEnd = 257;
  std::vector<std::uint8_t> packed;
  std::uint32_t bits = 0;
  int bitCount = 0;
  // Codes are packed from the low bit up. Code 256 writes 00 and leaves one bit, a 1; code 5 after
  // it makes 5 * 2 + 1 = 11, writes 0B and leaves two bits. At most seven bits wait between calls.
  const auto emit = [&](std::uint32_t code) {
    bits |= code << bitCount;
    bitCount += 9;
    while (bitCount >= 8) {
      packed.push_back(static_cast<std::uint8_t>(bits));
      bits >>= 8;
      bitCount -= 8;
    }
  };
  emit(kClear);
  int sinceClear = 0;
  for (std::uint32_t c : rgb) {
    // After a clear the first code adds no table entry and each later one adds one, from 258 on.
    // 254 pixels thus fill it to 510, just short of 511, after which a decoder would read 10-bit
    // codes.
    if (sinceClear == 254) {
      emit(kClear);
      sinceClear = 0;
    }
    emit(static_cast<std::uint32_t>(index[c]));
    ++sinceClear;
  }
  emit(kEnd);
  if (bitCount > 0) packed.push_back(static_cast<std::uint8_t>(bits));
  // Image data goes in blocks led by a length byte: 600 bytes become 255, 255 and 90.
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
    out.U8(static_cast<std::uint32_t>(n));
    out.b.insert(out.b.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                 packed.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  out.U8(0);     // end of the image data
  out.U8(0x3B);  // trailer
  return out.b;
}

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb) {
  return EncodePng(width, height, rgb, false);
}

std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels,
                                    bool alpha) {
  std::vector<std::uint8_t> raw;
  for (int y = 0; y < height; ++y) {
    raw.push_back(0);  // no filter
    for (int x = 0; x < width; ++x) {
      const std::uint32_t c = At(pixels, width, x, y);
      raw.push_back(static_cast<std::uint8_t>(c >> 16));
      raw.push_back(static_cast<std::uint8_t>(c >> 8));
      raw.push_back(static_cast<std::uint8_t>(c));
      if (alpha) raw.push_back(static_cast<std::uint8_t>(c >> 24));
    }
  }
  Bytes z;
  // The zlib header: read as one big-endian number it is 30721, a multiple of 31 as the format
  // demands.
  z.U8(0x78), z.U8(0x01);
  // A stored block's length has 16 bits, hence the step. A 1024 x 768 picture without alpha has
  // 768 rows of 3073 bytes, 2360064 in all, so 37 blocks. The test for i == 0 gives empty data its
  // one final block.
  for (std::size_t i = 0; i < raw.size() || i == 0; i += 65535) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - i);
    z.U8(i + n >= raw.size() ? 1 : 0);  // stored block, the last one flagged
    z.U16(static_cast<std::uint32_t>(n)), z.U16(static_cast<std::uint32_t>(~n & 0xFFFF));
    z.b.insert(z.b.end(), raw.begin() + static_cast<std::ptrdiff_t>(i),
               raw.begin() + static_cast<std::ptrdiff_t>(i + n));
    if (raw.empty()) break;
  }
  std::uint32_t a = 1, b = 0;
  // Adler-32 runs over the raw rows, without the block headers. b must add the a just updated, so
  // the order counts: a single zero byte gives a = 1, b = 1.
  for (std::uint8_t v : raw) a = (a + v) % 65521, b = (b + a) % 65521;
  z.U32BigEndian((b << 16) | a);

  Bytes header;
  header.U32BigEndian(static_cast<std::uint32_t>(width));
  header.U32BigEndian(static_cast<std::uint32_t>(height));
  header.U8(8), header.U8(alpha ? 6 : 2), header.U8(0), header.U8(0), header.U8(0);  // 8-bit RGB(A)
  Bytes out;
  out.b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  PngChunk(out, "IHDR", header.b);
  PngChunk(out, "IDAT", z.b);
  PngChunk(out, "IEND", {});
  return out.b;
}

std::vector<std::uint8_t> Encode(PictureFormat format, const FramePicture& picture) {
  const std::vector<std::uint32_t> rgb = picture.Pixels();
  switch (format) {
    case PictureFormat::Bmp:
      return EncodeBmp(picture.width, picture.height, rgb);
    case PictureFormat::Gif:
      return EncodeGif(picture.width, picture.height, rgb);
    case PictureFormat::Ico:
      return EncodeIco(picture.width, picture.height, rgb);
  }
  // Reached only for a value outside the three formats; the caller then gets no bytes.
  return {};
}

}  // namespace wisplet::e2e
