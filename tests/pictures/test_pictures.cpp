// The test pictures: writers for BMP headers of every kind, ICO directories of DIB and PNG
// images and GIF streams of uncompressed LZW codes, and the table built with them.
#include "tests/pictures/test_pictures.h"

#include <sstream>

#include <algorithm>
#include <cstdint>
#include <utility>

#include "tests/e2e/e2e_pictures.h"

namespace wisplet::testpictures {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Rows = std::vector<std::vector<std::uint32_t>>;  // top row first

// Builds a file image byte by byte. Each call returns the writer, so a chain of calls lays out
// fields in the order they are read on the line. Multi-byte values go low byte first, the order
// BMP, ICO and GIF share: U32(0x73524742) gives 42 47 52 73.
struct Writer {
  // Keeps just the low eight bits, so callers may pass a shifted value such as c >> 8 without
  // masking it.
  Writer& U8(std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    return *this;
  }
  Writer& U16(std::uint32_t v) { return U8(v).U8(v >> 8); }
  Writer& U32(std::uint32_t v) { return U16(v & 0xFFFF).U16(v >> 16); }
  Writer& Add(const Bytes& more) {
    b.insert(b.end(), more.begin(), more.end());
    return *this;
  }
  Bytes b;
};

// Pixel rows as a DIB stores them: bottom row first (unless topDown), each value in bits
// bits (a palette index, or a colour already packed), rows padded to four bytes.
Bytes DibRows(const Rows& rows, int bits, bool topDown = false) {
  Bytes out;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& row = rows[topDown ? i : rows.size() - 1 - i];
    Bytes line;
    std::uint32_t acc = 0;
    int held = 0;
    for (std::uint32_t v : row) {
      // Whole-byte values go low byte first, so a packed 0xRRGGBB becomes B, G, R as a DIB wants.
      // Smaller values gather in acc with the leftmost pixel in the highest bits.
      if (bits >= 8) {
        for (int k = 0; k < bits / 8; ++k) line.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
        continue;
      }
      acc = (acc << bits) | v;
      held += bits;
      // Testing for exactly 8 works because the bit counts below 8 used here, 1 and 4, divide a
      // byte evenly. A value wider than bits would spill into its left neighbour.
      if (held == 8) {
        line.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        held = 0;
      }
    }
    // Moves a part-filled last byte up to the high end. 13 pixels of 1 bit leave five in the
    // second byte, which is shifted by three; padding then makes the row four bytes.
    if (held > 0) line.push_back(static_cast<std::uint8_t>(acc << (8 - held)));
    while (line.size() % 4 != 0) line.push_back(0);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// The tables below fill this by position, so reordering or inserting a field would silently shift
// their values. The sign of height and the row order given to DibRows must agree; nothing here
// checks it.
struct Dib {
  int headerSize = 40;  // 12 (core), 40, 108 (V4) or 124 (V5)
  std::int32_t width = 0, height = 0;  // a negative height: rows stored top-down
  int bits = 24;
  std::uint32_t compression = 0;  // 0 RGB, 1 RLE8, 2 RLE4, 3 bit fields
  std::vector<std::uint32_t> palette;  // 0x00RRGGBB
  std::uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha for bit fields
  // The all-ones value means "not given". Any other value is written as it is, even when it
  // disagrees with the palette, which lets a file state more colours than it holds.
  std::uint32_t coloursUsed = 0xFFFFFFFF;  // as written; by default the palette's size
  Bytes rows;
};

// The DIB's header, colour masks (after a 40-byte header) and palette; then its rows.
Bytes DibBytes(const Dib& d, std::int32_t storedHeight) {
  // The height comes from storedHeight and not from d.height, because an icon's DIB states twice
  // the height of its picture.
  Writer w;
  w.U32(static_cast<std::uint32_t>(d.headerSize));
  // The core header is 4 + 2 + 2 + 2 + 2 bytes: its sizes are 16 bits wide, its palette entries
  // three bytes, and compression, masks and coloursUsed have no place in it.
  if (d.headerSize == 12) {
    w.U16(static_cast<std::uint32_t>(d.width)).U16(static_cast<std::uint32_t>(storedHeight));
    w.U16(1).U16(static_cast<std::uint32_t>(d.bits));
    for (std::uint32_t c : d.palette) w.U8(c).U8(c >> 8).U8(c >> 16);
    return w.Add(d.rows).b;
  }
  w.U32(static_cast<std::uint32_t>(d.width)).U32(static_cast<std::uint32_t>(storedHeight));
  w.U16(1).U16(static_cast<std::uint32_t>(d.bits)).U32(d.compression);
  w.U32(static_cast<std::uint32_t>(d.rows.size())).U32(2835).U32(2835);
  w.U32(d.coloursUsed == 0xFFFFFFFF ? static_cast<std::uint32_t>(d.palette.size()) : d.coloursUsed);
  w.U32(0);
  // The larger headers hold the four masks themselves, from offset 40, and are filled with zeros
  // up to their stated size. A 40-byte header is instead followed by three masks, so an alpha mask
  // set there is not written.
  if (d.headerSize >= 108) {
    for (std::uint32_t m : d.masks) w.U32(m);
    w.U32(0x73524742);  // 'sRGB'
    while (w.b.size() < static_cast<std::size_t>(d.headerSize)) w.U8(0);
  } else if (d.compression == 3) {
    w.U32(d.masks[0]).U32(d.masks[1]).U32(d.masks[2]);
  }
  // 0x00RRGGBB written low byte first gives B, G, R, 0, the four-byte entry that these headers
  // use.
  for (std::uint32_t c : d.palette) w.U32(c);
  return w.Add(d.rows).b;
}

Bytes Bmp(const Dib& d) {
  const Bytes dib = DibBytes(d, d.height);
  // Relies on DibBytes putting the rows last. For a 5 x 4 24-bit picture the DIB is 40 + 64 bytes,
  // so the pixels start at 14 + 104 - 64 = 54.
  const std::size_t rowsAt = 14 + dib.size() - d.rows.size();
  Writer w;
  w.U8('B').U8('M').U32(static_cast<std::uint32_t>(14 + dib.size())).U32(0);
  w.U32(static_cast<std::uint32_t>(rowsAt));
  return w.Add(dib).b;
}

// An ICO image as a DIB: colour rows, then the AND mask (1 = transparent), both bottom-up.
Bytes IcoDib(Dib d, const Rows& mask) {
  // The mask is padded like any 1-bit row: 16 pixels take two bytes, stored as four, so a 16 x 16
  // mask adds 64 bytes. An empty mask adds nothing.
  const Bytes maskRows = DibRows(mask, 1);
  d.rows.insert(d.rows.end(), maskRows.begin(), maskRows.end());
  // An icon's DIB counts colour and mask rows together, so a 16 x 16 image states a height of 32.
  // There is no 14-byte file header as in Bmp.
  return DibBytes(d, 2 * d.height);
}

// side and bits go into the directory alone and are not compared with the image's own header, so
// an entry may list 16 while its DIB states 9000.
struct IcoImage {
  int side;  // as the directory lists it
  int bits;
  Bytes bytes;  // a DIB or a PNG
};

Bytes Ico(const std::vector<IcoImage>& images) {
  Writer w;
  w.U16(0).U16(1).U16(static_cast<std::uint32_t>(images.size()));
  // Image data begins after the 6-byte header and one 16-byte entry per image: with three images
  // the first starts at 54. The loop below then moves on by each image's size, so the bytes must
  // be appended in the same order.
  std::uint32_t at = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const IcoImage& image : images) {
    // The directory has one byte for a side, and 0 in it stands for 256.
    const std::uint32_t side = image.side >= 256 ? 0 : static_cast<std::uint32_t>(image.side);
    w.U8(side).U8(side).U8(image.bits <= 4 ? 1u << image.bits : 0).U8(0);
    w.U16(1).U16(static_cast<std::uint32_t>(image.bits));
    w.U32(static_cast<std::uint32_t>(image.bytes.size())).U32(at);
    at += static_cast<std::uint32_t>(image.bytes.size());
  }
  for (const IcoImage& image : images) w.Add(image.bytes);
  return w.b;
}

// GIF pieces. Codes are written uncompressed: every index a literal code of codeBits + 1
// bits, with a clear code before the table would make the codes wider, which is valid LZW
// any decoder reads.
Bytes LzwData(const std::vector<std::uint32_t>& indexes, int codeBits) {
  const std::uint32_t clear = 1u << codeBits, end = clear + 1;
  const int width = codeBits + 1;
  Bytes packed;
  std::uint32_t acc = 0;
  int held = 0;
  // GIF packs codes from the low end of each byte. With 5-bit codes, clear (16) followed by index
  // 1 gives 16 | 1 << 5 = 0x30 as the first byte, and two bits stay in acc for the next code.
  const auto emit = [&](std::uint32_t code) {
    acc |= code << held;
    held += width;
    while (held >= 8) {
      packed.push_back(static_cast<std::uint8_t>(acc));
      acc >>= 8;
      held -= 8;
    }
  };
  emit(clear);
  std::uint32_t sinceClear = 0;
  for (std::uint32_t index : indexes) {
    // A decoder adds a table entry for each code after the first one since a clear. With codeBits
    // 4, entries start at 18, so after 14 literals the next free entry is 31 and codes are still 5
    // bits; a 15th literal would reach 32 and widen them. The clear comes just before that.
    if (sinceClear == clear - 2) {
      emit(clear);
      sinceClear = 0;
    }
    emit(index);
    ++sinceClear;
  }
  emit(end);
  if (held > 0) packed.push_back(static_cast<std::uint8_t>(acc));
  Writer w;
  w.U8(static_cast<std::uint32_t>(codeBits));
  // The stream is cut into blocks of at most 255 bytes, each led by its length, and a block of
  // length 0 ends it. No indexes at all still give a clear code and an end code.
  for (std::size_t i = 0; i < packed.size(); i += 255) {
    const std::size_t n = std::min<std::size_t>(255, packed.size() - i);
    w.U8(static_cast<std::uint32_t>(n));
    w.b.insert(w.b.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
               packed.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  return w.U8(0).b;
}

// A colour table's size field: 2^(field + 1) entries.
std::uint32_t TableField(std::size_t entries) {
  // 16 entries give 3, 20 give 4 (room for 32), and two or fewer give 0.
  std::uint32_t field = 0;
  while ((2u << field) < entries) ++field;
  return field;
}

void ColourTable(Writer& w, std::vector<std::uint32_t> colours) {
  // A GIF table can hold just a power of two of entries, so the rest is filled with black. The
  // bytes then go red first, the reverse of a BMP palette.
  colours.resize(2u << TableField(colours.size()), 0);
  for (std::uint32_t c : colours) w.U8(c >> 16).U8(c >> 8).U8(c);
}

// For an interlaced image indexes must hold width * height values, since GifBytes copies whole
// rows out of it. Otherwise the list is written as it is and may be shorter than the stated size.
struct GifImage {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint32_t> indexes;  // row by row, top first
  int transparent = -1;                // the index that shows what is below, if any
  bool interlaced = false;
  std::vector<std::uint32_t> localTable;  // 0x00RRGGBB; empty: the global table
};

GifImage Image(int left, int top, int width, int height, std::vector<std::uint32_t> indexes,
               int transparent = -1, bool interlaced = false,
               std::vector<std::uint32_t> localTable = {}) {
  GifImage image;
  image.left = left, image.top = top, image.width = width, image.height = height;
  image.indexes = std::move(indexes);
  image.transparent = transparent;
  image.interlaced = interlaced;
  image.localTable = std::move(localTable);
  return image;
}

struct Gif {
  const char* version = "GIF89a";
  int width = 0, height = 0;
  std::vector<std::uint32_t> table;  // the global colour table
  int background = 0;
  std::vector<GifImage> images;
};

Bytes GifBytes(const Gif& g) {
  Writer w;
  for (const char* c = g.version; *c != 0; ++c) w.U8(static_cast<unsigned char>(*c));
  w.U16(static_cast<std::uint32_t>(g.width)).U16(static_cast<std::uint32_t>(g.height));
  // 0x80 says a global table follows, 0x70 fills the colour resolution bits and the low three bits
  // give the table size: 16 colours make 0xF3.
  w.U8(0x80 | 0x70 | TableField(g.table.size())).U8(static_cast<std::uint32_t>(g.background)).U8(0);
  ColourTable(w, g.table);
  // A decoder must step over this block to reach the first image, so each GIF built here exercises
  // that.
  w.U8(0x21).U8(0xFE).U8(3).U8('w').U8('s').U8('p').U8(0);  // a comment first
  for (const GifImage& image : g.images) {
    if (image.transparent >= 0)  // graphic control: disposal none, the transparent index
      w.U8(0x21).U8(0xF9).U8(4).U8(1).U16(10).U8(static_cast<std::uint32_t>(image.transparent)).U8(0);
    w.U8(0x2C).U16(static_cast<std::uint32_t>(image.left)).U16(static_cast<std::uint32_t>(image.top));
    w.U16(static_cast<std::uint32_t>(image.width)).U16(static_cast<std::uint32_t>(image.height));
    const std::vector<std::uint32_t>& table = image.localTable.empty() ? g.table : image.localTable;
    // Same size field as the global table, with 0x80 for a local table and 0x40 for interlacing. A
    // local table of 8 colours gives 0x82.
    w.U8((image.localTable.empty() ? 0 : 0x80 | TableField(table.size())) | (image.interlaced ? 0x40 : 0));
    if (!image.localTable.empty()) ColourTable(w, image.localTable);
    std::vector<std::uint32_t> stored;
    if (image.interlaced) {
      // Interlacing stores rows in four passes. For 11 rows the order is 0, 8, then 4, then 2, 6,
      // 10, then 1, 3, 5, 7, 9.
      const int starts[4] = {0, 4, 2, 1}, steps[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < image.height; y += steps[pass])
          stored.insert(stored.end(), image.indexes.begin() + y * image.width,
                        image.indexes.begin() + (y + 1) * image.width);
    } else {
      stored = image.indexes;
    }
    // The code size follows from the table actually used: 16 colours give 4 bits, and 2 is the
    // least the format allows, even for two colours. An index beyond the table could collide with
    // the clear or end code.
    w.Add(LzwData(stored, std::max<int>(2, static_cast<int>(TableField(table.size())) + 1)));
  }
  return w.U8(0x3B).b;
}

// The tests depend on these exact values. In "two frames.gif" the seed is 7 and index 3 is
// transparent: i = 4 gives 35 % 16 = 3 and i = 20 gives 147 % 16 = 3, which are pixels (4, 0) and
// (2, 3) of a 6-wide image.
std::vector<std::uint32_t> Pattern(int count, std::uint32_t colours, std::uint32_t seed) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < count; ++i) out.push_back((static_cast<std::uint32_t>(i) * 7 + seed) % colours);
  return out;
}

Rows Grid(int width, int height, std::uint32_t colours, std::uint32_t seed) {
  Rows rows;
  for (int y = 0; y < height; ++y) {
    // Shifting the seed by 3 per row makes neighbouring rows differ, so swapped or skewed rows
    // change the picture.
    std::vector<std::uint32_t> p = Pattern(width, colours, seed + static_cast<std::uint32_t>(y) * 3);
    rows.push_back(p);
  }
  return rows;
}

// Entry 0 depends on the seed alone. Palette(2, 14) gives 0x0E2A46 and 0x49545F, neither black nor
// white, which the 1-bit icon's test needs.
std::vector<std::uint32_t> Palette(int entries, std::uint32_t seed) {
  std::vector<std::uint32_t> out;
  for (int i = 0; i < entries; ++i)
    out.push_back((static_cast<std::uint32_t>(i) * 0x3B2A19u + seed * 0x010305u) & 0xFFFFFF);
  return out;
}

// Colours spread over the whole range (for the direct kinds), packed by pack.
template <typename Pack>
Rows Colours(int width, int height, Pack pack) {
  Rows rows;
  for (int y = 0; y < height; ++y) {
    rows.emplace_back();
    for (int x = 0; x < width; ++x) {
      // Pixel (0, 0) is 0, 40, 200 with alpha 0, and (1, 0) is 0x3589E5 with alpha 61. The decoder
      // tests state these numbers, so changing a factor here breaks them.
      const std::uint32_t r = static_cast<std::uint32_t>(x * 53 + y * 31) & 0xFF,
                          g = static_cast<std::uint32_t>(x * 97 + y * 13 + 40) & 0xFF,
                          b = static_cast<std::uint32_t>(x * 29 + y * 71 + 200) & 0xFF,
                          a = static_cast<std::uint32_t>(x * 61 + y * 89) & 0xFF;
      rows.back().push_back(pack(r, g, b, a));
    }
  }
  return rows;
}

Bytes Cut(Bytes bytes, std::size_t keep) {
  // The smaller of the two sizes is taken because resize would otherwise lengthen the file with
  // zeros.
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}

std::vector<TestPicture> BmpPictures() {
  const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t) {
    return r << 16 | g << 8 | b;
  };
  const auto argb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return a << 24 | r << 16 | g << 8 | b;
  };
  // Drops the low bits of each colour: 0, 40, 200 become 0, 10, 25, packed as 0x0159. A decoder
  // has to widen them again to 0, 40, 206.
  const auto rgb565 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t) {
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
  };
  const auto rgb555 = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t) {
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
  };
  std::vector<TestPicture> out;
  const auto add = [&](const char* name, const Dib& d) { out.push_back({name, Bmp(d)}); };
  add("1-bit.bmp", {40, 13, 5, 1, 0, Palette(2, 1), {}, 0xFFFFFFFF, DibRows(Grid(13, 5, 2, 1), 1)});
  add("4-bit.bmp", {40, 7, 5, 4, 0, Palette(16, 2), {}, 0xFFFFFFFF, DibRows(Grid(7, 5, 16, 2), 4)});
  add("8-bit.bmp", {40, 6, 5, 8, 0, Palette(256, 3), {}, 0xFFFFFFFF, DibRows(Grid(6, 5, 256, 3), 8)});
  // States 20 colours instead of a full 256, so the pixels start at 14 + 40 + 80 = 134. A reader
  // assuming a full palette would look too far in.
  add("8-bit, 20 colours.bmp",
      {40, 5, 4, 8, 0, Palette(20, 4), {}, 0xFFFFFFFF, DibRows(Grid(5, 4, 20, 4), 8)});
  add("8-bit, top-down.bmp",
      {40, 6, -5, 8, 0, Palette(256, 5), {}, 0xFFFFFFFF, DibRows(Grid(6, 5, 256, 5), 8, true)});
  // RLE8, bottom row first: a run, a literal run, an end of line; a delta that skips pixels;
  // then the end of the picture before the top row, whose pixels the file never sets.
  add("RLE8.bmp", {40, 6, 4, 8, 1, Palette(8, 6), {}, 0xFFFFFFFF,
                   {3, 1, 0, 3, 2, 4, 5, 0, 0, 0, 2, 6, 0, 2, 1, 0, 3, 7, 0, 1}});
  // The bottom row is a run alternating 1, 2 for four pixels, then the literals 3, 4, 5. The
  // middle row is seven pixels alternating 9, 10. The top row has five literals in three bytes
  // plus one byte of padding to an even count, and its last two pixels are never set.
  add("RLE4.bmp", {40, 7, 3, 4, 2, Palette(16, 7), {}, 0xFFFFFFFF,
                   {4, 0x12, 0, 3, 0x34, 0x50, 0, 0, 7, 0x9A, 0, 0, 0, 5, 0xBC, 0xDE, 0xF0, 0, 0, 1}});
  // Two of the four rows are there, then the first byte of a pair without its second, and no end
  // marker.
  add("RLE8, cut off.bmp", {40, 6, 4, 8, 1, Palette(8, 8), {}, 0xFFFFFFFF, {6, 1, 0, 0, 6, 2, 3}});
  add("16-bit 565 bit fields.bmp",
      {40, 5, 4, 16, 3, {}, {0xF800, 0x07E0, 0x001F, 0}, 0xFFFFFFFF, DibRows(Colours(5, 4, rgb565), 16)});
  add("16-bit 555.bmp", {40, 5, 4, 16, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(5, 4, rgb555), 16)});
  add("24-bit.bmp", {40, 5, 4, 24, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(5, 4, rgb), 24)});
  add("24-bit, top-down.bmp", {40, 5, -4, 24, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(5, 4, rgb), 24, true)});
  // The fourth byte of BI_RGB is no alpha, whatever it holds.
  add("32-bit.bmp", {40, 5, 4, 32, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(5, 4, argb), 32)});
  // The same pixel data as "32-bit.bmp", high bytes included, but with masks that name no alpha.
  add("32-bit bit fields.bmp", {40, 5, 4, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0}, 0xFFFFFFFF,
                                DibRows(Colours(5, 4, argb), 32)});
  add("32-bit V5 with alpha.bmp", {124, 5, 4, 32, 3, {}, {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                                   0xFFFFFFFF, DibRows(Colours(5, 4, argb), 32)});
  add("24-bit V4.bmp", {108, 5, 4, 24, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(5, 4, rgb), 24)});
  add("24-bit core header.bmp", {12, 5, 4, 24, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(5, 4, rgb), 24)});
  add("8-bit core header.bmp", {12, 5, 4, 8, 0, Palette(256, 9), {}, 0xFFFFFFFF, DibRows(Grid(5, 4, 256, 9), 8)});
  add("1-bit core header.bmp", {12, 9, 3, 1, 0, Palette(2, 10), {}, 0xFFFFFFFF, DibRows(Grid(9, 3, 2, 10), 1)});

  // Broken, cut off and oversized.
  const Bytes whole = Bmp({40, 5, 4, 24, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(5, 4, rgb), 24)});
  // A row is 15 bytes padded to 16, so exactly one is lost. Rows run bottom up, which makes it the
  // top one.
  out.push_back({"24-bit, last row missing.bmp", Cut(whole, whole.size() - 16)});
  out.push_back({"header cut off.bmp", Cut(whole, 30)});
  out.push_back({"file header only.bmp", Cut(whole, 14)});
  Bytes early = whole;
  // Byte 10 is the lowest byte of the pixel offset, which was 54.
  early[10] = 20;  // pixel data said to start inside the header
  out.push_back({"pixel offset inside the header.bmp", early});
  Bytes beyond = whole;
  beyond[12] = 1;  // pixel data said to start 64 KB in
  out.push_back({"pixel offset beyond the end.bmp", beyond});
  // Two colours are present but 0x7FFFFFFF are stated. At four bytes each that size does not fit
  // in 32 bits, so a careless multiplication would wrap.
  add("colour table beyond the end.bmp",
      {40, 2, 2, 8, 0, Palette(2, 11), {}, 0x7FFFFFFF, DibRows(Grid(2, 2, 2, 11), 8)});
  // These oversized files carry no rows and are 54 bytes long. The test expects TooLarge, so the
  // stated size has to be judged before the missing data is noticed.
  add("8193 wide.bmp", {40, 8193, 1, 24, 0, {}, {}, 0xFFFFFFFF, {}});
  add("8193 high, top-down.bmp", {40, 1, -8193, 24, 0, {}, {}, 0xFFFFFFFF, {}});
  // Negating this height overflows a 32-bit int, so its size must be found in another way.
  add("most negative height.bmp", {40, 1, INT32_MIN, 24, 0, {}, {}, 0xFFFFFFFF, {}});
  // Neither side is beyond the 8192 that is accepted elsewhere; it is the product, 33,554,432
  // pixels, that has to be refused.
  add("8192 x 4096.bmp", {40, 8192, 4096, 24, 0, {}, {}, 0xFFFFFFFF, {}});
  add("0 wide.bmp", {40, 0, 4, 24, 0, {}, {}, 0xFFFFFFFF, {}});
  add("0 high.bmp", {40, 4, 0, 24, 0, {}, {}, 0xFFFFFFFF, {}});
  // 8192 * 3 = 24576 is a multiple of four, so the row needs no padding and can be given directly.
  add("8192 wide, allowed.bmp", {40, 8192, 1, 24, 0, {}, {}, 0xFFFFFFFF, Bytes(8192 * 3, 0x40)});
  return out;
}

std::vector<TestPicture> IcoPictures() {
  const auto argb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return a << 24 | r << 16 | g << 8 | b;
  };
  const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t) {
    return r << 16 | g << 8 | b;
  };
  // A mask with a corner and a diagonal transparent.
  const auto mask = [](int side) {
    Rows m(static_cast<std::size_t>(side), std::vector<std::uint32_t>(static_cast<std::size_t>(side), 0));
    for (int i = 0; i < side; ++i) m[static_cast<std::size_t>(i)][static_cast<std::size_t>(i)] = 1;
    // The lone top-right pixel breaks the diagonal's symmetry, so a mask read mirrored or upside
    // down shows.
    m[0][static_cast<std::size_t>(side - 1)] = 1;
    return m;
  };
  // Nothing is masked here, so any transparency in the 32-bit icon comes from its alpha.
  const Rows none32(32, std::vector<std::uint32_t>(32, 0));
  const Bytes four = IcoDib({40, 16, 16, 4, 0, Palette(16, 12), {}, 0xFFFFFFFF, DibRows(Grid(16, 16, 16, 12), 4)}, mask(16));
  const Bytes eight = IcoDib({40, 16, 16, 8, 0, Palette(256, 13), {}, 0xFFFFFFFF, DibRows(Grid(16, 16, 256, 13), 8)}, mask(16));
  const Bytes one = IcoDib({40, 16, 16, 1, 0, Palette(2, 14), {}, 0xFFFFFFFF, DibRows(Grid(16, 16, 2, 14), 1)}, mask(16));
  const Bytes alpha32 = IcoDib({40, 32, 32, 32, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(32, 32, argb), 32)}, none32);
  const Bytes true24 = IcoDib({40, 48, 48, 24, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(48, 48, rgb), 24)}, mask(48));
  const Bytes small24 = IcoDib({40, 16, 16, 24, 0, {}, {}, 0xFFFFFFFF, DibRows(Colours(16, 16, rgb), 24)}, mask(16));
  std::vector<std::uint32_t> pngPixels;
  for (const auto& row : Colours(24, 24, argb)) pngPixels.insert(pngPixels.end(), row.begin(), row.end());
  const Bytes png = e2e::EncodePng(24, 24, pngPixels, true);

  std::vector<TestPicture> out;
  // The first image is the picture, though the later ones are larger and deeper.
  out.push_back({"16 4-bit, 32 32-bit, 48 24-bit.ico", Ico({{16, 4, four}, {32, 32, alpha32}, {48, 24, true24}})});
  out.push_back({"48 24-bit, 16 8-bit.ico", Ico({{48, 24, true24}, {16, 8, eight}})});
  out.push_back({"8-bit with mask.ico", Ico({{16, 8, eight}})});
  out.push_back({"1-bit with mask.ico", Ico({{16, 1, one}})});
  out.push_back({"32-bit with alpha.ico", Ico({{32, 32, alpha32}})});
  out.push_back({"PNG first.ico", Ico({{24, 32, png}, {16, 24, small24}})});
  out.push_back({"PNG second.ico", Ico({{16, 24, small24}, {24, 32, png}})});
  const Bytes whole = Ico({{16, 8, eight}});
  // The mask takes the last 64 bytes, so this cut falls inside it and leaves the colour rows
  // whole. The test still expects the picture to be refused.
  out.push_back({"image cut off.ico", Cut(whole, whole.size() - 40)});
  // Leaves the 6-byte header and 6 bytes of the 16-byte entry, before the image's size and offset.
  out.push_back({"directory cut off.ico", Cut(whole, 12)});
  out.push_back({"no images.ico", Ico({})});
  // Just a 40-byte header, stating 9000 x 18000, while the directory lists a side of 16. A check
  // of the directory alone would let it through.
  Bytes huge = IcoDib({40, 9000, 9000, 32, 0, {}, {}, 0xFFFFFFFF, {}}, {});
  out.push_back({"image stating 9000 pixels.ico", Ico({{16, 32, huge}})});
  Bytes wide = IcoDib({40, 9000, 1, 32, 0, {}, {}, 0xFFFFFFFF, {}}, {});
  out.push_back({"image stating 9000 x 1.ico", Ico({{16, 32, wide}})});
  return out;
}

std::vector<TestPicture> GifPictures() {
  const std::vector<std::uint32_t> table = Palette(16, 15);
  std::vector<TestPicture> out;
  const auto add = [&](const char* name, const Gif& g) { out.push_back({name, GifBytes(g)}); };
  add("plain.gif", {"GIF89a", 7, 5, table, 0, {Image(0, 0, 7, 5, Pattern(35, 16, 1))}});
  add("GIF87a.gif", {"GIF87a", 7, 5, table, 0, {Image(0, 0, 7, 5, Pattern(35, 16, 2))}});
  // Index 2 falls on pixels 1, 5, 9 and so on, every fourth one: 1 * 7 + 3 = 10, and 10 % 4 = 2.
  add("transparent.gif", {"GIF89a", 7, 5, table, 0, {Image(0, 0, 7, 5, Pattern(35, 4, 3), 2)}});
  // The screen larger than the first image, with a background colour that is not index 0.
  add("image on a larger screen.gif",
      {"GIF89a", 9, 8, table, 5, {Image(3, 2, 4, 3, Pattern(12, 16, 4), 1)}});
  // The image covers columns 2 to 6 and rows 4 to 6, the bounds that the decoder test checks pixel
  // by pixel.
  add("image on a larger screen, opaque.gif",
      {"GIF89a", 9, 8, table, 5, {Image(2, 4, 5, 3, Pattern(15, 16, 5))}});
  add("interlaced.gif", {"GIF89a", 5, 11, table, 0, {Image(0, 0, 5, 11, Pattern(55, 16, 6), -1, true)}});
  // The second image covers (2, 3), which the first leaves transparent.
  add("two frames.gif", {"GIF89a", 6, 4, table, 0,
                         {Image(0, 0, 6, 4, Pattern(24, 16, 7), 3), Image(2, 3, 3, 1, Pattern(3, 16, 8))}});
  add("local colour table.gif",
      {"GIF89a", 6, 4, table, 0, {Image(0, 0, 6, 4, Pattern(24, 8, 9), -1, false, Palette(8, 16))}});
  // Placed at (3, 2), the 4 x 4 image has just its columns 0 and 1 and rows 0 to 2 on the 5 x 5
  // screen.
  add("image beyond the screen.gif", {"GIF89a", 5, 5, table, 0, {Image(3, 2, 4, 4, Pattern(16, 16, 10))}});
  add("screen 0 x 0.gif", {"GIF89a", 0, 0, table, 0, {Image(0, 0, 3, 2, Pattern(6, 16, 11))}});
  add("image of no pixels.gif", {"GIF89a", 4, 3, table, 0, {Image(1, 1, 0, 0, {})}});
  add("screen 9000 wide.gif", {"GIF89a", 9000, 1, table, 0, {Image(0, 0, 1, 1, {1})}});
  // The screen is small and the image holds no indexes, so the image's own stated height is what
  // must be refused.
  add("image 9000 high on a small screen.gif", {"GIF89a", 2, 2, table, 0, {Image(0, 0, 1, 9000, {})}});
  const Bytes whole = GifBytes({"GIF89a", 7, 5, table, 0, {Image(0, 0, 7, 5, Pattern(35, 16, 12))}});
  // Drops the trailer, the closing zero block and 10 of the 25 data bytes. The 15 left hold 24
  // codes, two of them clears, so 22 pixels remain: three rows of 7 and one more.
  out.push_back({"cut off in the image.gif", Cut(whole, whole.size() - 12)});
  // 13 bytes of header and screen fields, 48 of colour table (16 * 3), then 4 of the comment
  // block's 7.
  out.push_back({"cut off before the image.gif", Cut(whole, 13 + 48 + 4)});
  Bytes noImage = Cut(whole, 13 + 48);
  noImage.push_back(0x3B);
  out.push_back({"no image.gif", noImage});
  return out;
}

}  // namespace

// Names must be unique: the decoder test uses them as map keys and the picture tool as file names,
// so a repeated one would replace the earlier picture.
std::vector<TestPicture> TestPictureTable() {
  std::vector<TestPicture> out = BmpPictures();
  for (auto part : {IcoPictures(), GifPictures()}) out.insert(out.end(), part.begin(), part.end());
  // The content decides the kind, not the name.
  const std::vector<TestPicture> gifs = GifPictures();
  // Takes the bytes of whichever GIF stands first in GifPictures, now "plain.gif"; the test
  // expects it to decode.
  out.push_back({"a GIF named .bmp.bmp", gifs.front().bytes});
  std::vector<std::uint32_t> green(4, 0x00FF00);
  out.push_back({"a PNG named .bmp.bmp", e2e::EncodePng(2, 2, green)});
  out.push_back({"text.bmp", {'n', 'o', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'}});
  out.push_back({"empty.gif", {}});
  return out;
}

std::string DescribeDecoding(int status, int width, int height,
                             const std::vector<std::uint32_t>& rgb) {
  std::ostringstream out;
  // std::hex is set after the status and size, so those are decimal and the pixels hex without
  // leading zeros: status 0 and one pixel 0x0028CE give "0 1x1 28ce".
  out << status << " " << width << "x" << height << std::hex;
  for (std::uint32_t c : rgb) out << " " << c;
  return out.str();
}

}  // namespace wisplet::testpictures
