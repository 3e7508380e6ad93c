// Decoding real BMP, ICO and GIF files: colours as the program reads them, transparency over
// the button face, the first image of a multi-image file, and the header checks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_platform.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using platform::DecodeStatus;
using Bytes = std::vector<std::uint8_t>;

void Put16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xffff);
  Put16(b, v >> 16);
}

// A BMP file: BITMAPINFOHEADER, palette (0x00RRGGBB), then the pixel data as given.
Bytes Bmp(std::int32_t width, std::int32_t height, int bpp, std::uint32_t compression,
          const std::vector<std::uint32_t>& palette, const Bytes& data) {
  Bytes b;
  const std::uint32_t offset = 14 + 40 + 4 * static_cast<std::uint32_t>(palette.size());
  b.push_back('B');
  b.push_back('M');
  Put32(b, offset + static_cast<std::uint32_t>(data.size()));
  Put32(b, 0);
  Put32(b, offset);
  Put32(b, 40);
  Put32(b, static_cast<std::uint32_t>(width));
  Put32(b, static_cast<std::uint32_t>(height));
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(bpp));
  Put32(b, compression);
  Put32(b, static_cast<std::uint32_t>(data.size()));
  Put32(b, 2835);
  Put32(b, 2835);
  Put32(b, static_cast<std::uint32_t>(palette.size()));
  Put32(b, 0);
  for (std::uint32_t c : palette) Put32(b, c);
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

// Rows of palette indices (top row first) packed bottom-up with 4-byte row padding.
Bytes PackIndices(const std::vector<std::vector<int>>& rows, int bpp) {
  Bytes out;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    Bytes line;
    int bits = 0;
    std::uint32_t acc = 0;
    for (int index : *row) {
      acc = (acc << bpp) | static_cast<std::uint32_t>(index);
      bits += bpp;
      if (bits == 8) {
        line.push_back(static_cast<std::uint8_t>(acc));
        acc = 0;
        bits = 0;
      }
    }
    if (bits > 0) line.push_back(static_cast<std::uint8_t>(acc << (8 - bits)));
    while (line.size() % 4 != 0) line.push_back(0);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// Rows of 0x00RRGGBB colours (top row first) as 24- or 32-bit BGR(x) bottom-up.
Bytes PackColours(const std::vector<std::vector<std::uint32_t>>& rows, int bpp) {
  Bytes out;
  for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
    Bytes line;
    for (std::uint32_t c : *row) {
      line.push_back(static_cast<std::uint8_t>(c));
      line.push_back(static_cast<std::uint8_t>(c >> 8));
      line.push_back(static_cast<std::uint8_t>(c >> 16));
      if (bpp == 32) line.push_back(0);  // BI_RGB: the fourth byte is no alpha
    }
    while (line.size() % 4 != 0) line.push_back(0);
    out.insert(out.end(), line.begin(), line.end());
  }
  return out;
}

// 0x00RRGGBB as the program reads colours: 0x00BBGGRR.
std::uint32_t ColorRef(std::uint32_t rgb) {
  return ((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff);
}

constexpr std::uint32_t kButtonFace = 0xF0F0F0;

class PictureDecodeTest : public testing::Test {
 protected:
  platform::x11::X11Platform platform;
  TempFolder folder;
};

struct BmpCase {
  const char* name;
  Bytes file;
  std::vector<std::vector<std::uint32_t>> expected;  // 0x00RRGGBB, top row first
};

TEST_F(PictureDecodeTest, DecodesEveryBmpKindToTheColoursOfItsPixels) {
  const std::vector<std::uint32_t> two = {0x102030, 0xA0B0C0};
  const std::vector<std::uint32_t> sixteen = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                              0x123456, 0x654321, 0xFFFFFF, 0x808080,
                                              0x010203, 0x040506, 0x070809, 0x0A0B0C,
                                              0x0D0E0F, 0x101112, 0x131415, 0xF0E0D0};
  std::vector<std::uint32_t> many = sixteen;
  for (int i = 16; i < 256; ++i) many.push_back(static_cast<std::uint32_t>(i * 0x010101));
  const std::vector<std::vector<std::uint32_t>> colours = {{0xFF0000, 0x00FF00, 0x0000FF},
                                                           {0xFFFFFF, 0x123456, 0x000000}};
  const std::vector<std::vector<int>> indices = {{1, 2, 3}, {6, 4, 0}};
  const auto byIndex = [](const std::vector<std::uint32_t>& palette,
                          const std::vector<std::vector<int>>& rows) {
    std::vector<std::vector<std::uint32_t>> out;
    for (const auto& row : rows) {
      out.emplace_back();
      for (int i : row) out.back().push_back(palette[static_cast<std::size_t>(i)]);
    }
    return out;
  };
  const std::vector<std::vector<int>> bits = {{1, 0, 1}, {0, 1, 1}};
  // RLE8 bottom-up: row 1 (bottom) = 6,4,0 ; row 0 = 1,1,3 ; end of line, end of bitmap.
  const Bytes rle8 = {1, 6, 1, 4, 1, 0, 0, 0, 2, 1, 1, 3, 0, 0, 0, 1};
  // RLE4: a run of 3 alternating 6,4 then 1 of 0; top row 1,2,1.
  const Bytes rle4 = {2, 0x64, 1, 0x00, 0, 0, 3, 0x12, 0, 0, 0, 1};
  const std::vector<BmpCase> cases = {
      {"1-bit", Bmp(3, 2, 1, 0, two, PackIndices(bits, 1)), byIndex(two, bits)},
      {"4-bit", Bmp(3, 2, 4, 0, sixteen, PackIndices(indices, 4)), byIndex(sixteen, indices)},
      {"8-bit", Bmp(3, 2, 8, 0, many, PackIndices(indices, 8)), byIndex(many, indices)},
      {"24-bit", Bmp(3, 2, 24, 0, {}, PackColours(colours, 24)), colours},
      {"32-bit", Bmp(3, 2, 32, 0, {}, PackColours(colours, 32)), colours},
      {"top-down 24-bit",
       Bmp(3, -2, 24, 0, {}, PackColours({colours[1], colours[0]}, 24)), colours},
      {"RLE8", Bmp(3, 2, 8, 1, many, rle8), byIndex(many, {{1, 1, 3}, {6, 4, 0}})},
      {"RLE4", Bmp(3, 2, 4, 2, sixteen, rle4), byIndex(sixteen, {{1, 2, 1}, {6, 4, 0}})},
  };
  for (const BmpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::DecodedPicture d = platform.DecodePicture(folder.Write("p.bmp", c.file));
    ASSERT_EQ(d.status, DecodeStatus::Ok);
    ASSERT_EQ(d.width, 3);
    ASSERT_EQ(d.height, 2);
    ASSERT_NE(d.picture, nullptr);
    EXPECT_EQ(d.picture->Width(), 3);
    EXPECT_EQ(d.picture->Height(), 2);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(d.pixels[static_cast<std::size_t>(y * 3 + x)],
                  ColorRef(c.expected[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)]))
            << "pixel " << x << "," << y;
  }
}

TEST_F(PictureDecodeTest, TakesTheFirstImageOfAnIcoOrGif) {
  const std::string ico = folder.File("three.ico");
  ASSERT_TRUE(Convert({"-size", "48x48", "xc:#FF0000", "-size", "32x32", "xc:#0000FF", "-size",
                       "16x16", "xc:#00FF00", QString::fromStdString(ico)}));
  const platform::DecodedPicture i = platform.DecodePicture(ico);
  ASSERT_EQ(i.status, DecodeStatus::Ok);
  EXPECT_EQ(i.width, 48);
  EXPECT_EQ(i.height, 48);
  EXPECT_EQ(i.pixels.at(0), ColorRef(0xFF0000));

  const std::string gif = folder.File("two.gif");
  ASSERT_TRUE(Convert({"-size", "5x4", "xc:#0000FF", "xc:#FF0000", "-loop", "0",
                       QString::fromStdString(gif)}));
  const platform::DecodedPicture g = platform.DecodePicture(gif);
  ASSERT_EQ(g.status, DecodeStatus::Ok);
  EXPECT_EQ(g.width, 5);
  EXPECT_EQ(g.height, 4);
  EXPECT_EQ(g.pixels.at(19), ColorRef(0x0000FF));
}

TEST_F(PictureDecodeTest, ShowsTransparentPixelsAsTheButtonFace) {
  const std::string gif = folder.File("clear.gif");
  ASSERT_TRUE(Convert({"-size", "4x3", "xc:#FF0000", "-fill", "#00FF00", "-draw", "point 1,0",
                       "-draw", "point 3,2", "-transparent", "#00FF00",
                       QString::fromStdString(gif)}));
  const platform::DecodedPicture g = platform.DecodePicture(gif);
  ASSERT_EQ(g.status, DecodeStatus::Ok);
  ASSERT_EQ(g.pixels.size(), 12u);
  EXPECT_EQ(g.pixels[0], ColorRef(0xFF0000));
  EXPECT_EQ(g.pixels[1], ColorRef(kButtonFace));
  EXPECT_EQ(g.pixels[11], ColorRef(kButtonFace));
  EXPECT_EQ(g.pixels[10], ColorRef(0xFF0000));

  // An icon's masked pixels likewise.
  const std::string ico = folder.File("clear.ico");
  ASSERT_TRUE(Convert({"-size", "16x16", "xc:#0000FF", "-fill", "#00FF00", "-draw",
                       "rectangle 0,0 3,3", "-transparent", "#00FF00",
                       QString::fromStdString(ico)}));
  const platform::DecodedPicture i = platform.DecodePicture(ico);
  ASSERT_EQ(i.status, DecodeStatus::Ok);
  EXPECT_EQ(i.pixels.at(0), ColorRef(kButtonFace));
  EXPECT_EQ(i.pixels.at(16 * 8 + 8), ColorRef(0x0000FF));
}

TEST_F(PictureDecodeTest, ReadsTheStatedSizeBeforeDecoding) {
  // GIF89a whose screen and first image claim 9000 x 10 pixels, with no pixel data after.
  Bytes hugeGif = {'G', 'I', 'F', '8', '9', 'a', 0x28, 0x23, 10, 0, 0, 0, 0,
                   0x2C, 0, 0, 0, 0, 0x28, 0x23, 10, 0, 0, 2, 0, 0x3B};
  struct Case {
    const char* name;
    Bytes file;
    DecodeStatus status;
  };
  const std::vector<Case> cases = {
      // The header alone, no pixels: refused before a pixel buffer is made.
      {"8193 wide", Bmp(8193, 1, 24, 0, {}, {}), DecodeStatus::TooLarge},
      {"8193 high", Bmp(1, 8193, 24, 0, {}, {}), DecodeStatus::TooLarge},
      {"a million square", Bmp(1000000, 1000000, 24, 0, {}, {}), DecodeStatus::TooLarge},
      {"GIF 9000 wide", hugeGif, DecodeStatus::TooLarge},
      {"8192 wide is allowed", Bmp(8192, 1, 24, 0, {}, Bytes(8192 * 3, 0x40)),
       DecodeStatus::Ok},
      {"0 wide", Bmp(0, 4, 24, 0, {}, {}), DecodeStatus::Unreadable},
      {"0 high", Bmp(4, 0, 24, 0, {}, {}), DecodeStatus::Unreadable},
      {"zero bytes", {}, DecodeStatus::Unreadable},
      {"garbage", Bytes{'n', 'o', 't', ' ', 'a', ' ', 'p', 'i', 'c', 't', 'u', 'r', 'e'},
       DecodeStatus::Unreadable},
      {"truncated header", Bytes{'B', 'M', 0x40, 0, 0, 0}, DecodeStatus::Unreadable},
      // Rows the file does not hold would show whatever memory held: refused.
      {"rows missing", Bmp(40, 40, 24, 0, {}, Bytes(30, 0x40)), DecodeStatus::Unreadable},
      // Within 8,192 a side but more pixels than one picture may build.
      {"8192 x 4096 stated", Bmp(8192, 4096, 24, 0, {}, {}), DecodeStatus::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::DecodedPicture d = platform.DecodePicture(folder.Write("x.bmp", c.file));
    EXPECT_EQ(d.status, c.status);
    if (c.status != DecodeStatus::Ok) {
      EXPECT_EQ(d.picture, nullptr);
      EXPECT_TRUE(d.pixels.empty());
    }
  }
  EXPECT_EQ(platform.DecodePicture(folder.File("missing.bmp")).status, DecodeStatus::Unreadable);
  // 26 bytes of GIF declaring a 6,921 x 4,427 canvas: no picture of 30 million pixels is made.
  const Bytes canvasGif = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x09, 0x1b, 0x00, 0x00, 0x00, 0x00, 0x00,
                           0x2c, 0x00, 0x00, 0x00, 0x00, 0x25, 0x04, 0x4b, 0x11, 0x43, 0x04, 0x0c, 0x3b};
  const platform::DecodedPicture canvas = platform.DecodePicture(folder.Write("canvas.gif", canvasGif));
  EXPECT_NE(canvas.status, DecodeStatus::Ok);
  EXPECT_TRUE(canvas.pixels.empty());
}

TEST_F(PictureDecodeTest, DecidesTheKindByContentNotByName) {
  const std::string gifNamedBmp = folder.File("really-a-gif.bmp");
  ASSERT_TRUE(Convert({"-size", "2x2", "xc:#00FF00", "GIF:" + QString::fromStdString(gifNamedBmp)}));
  const platform::DecodedPicture d = platform.DecodePicture(gifNamedBmp);
  ASSERT_EQ(d.status, DecodeStatus::Ok);
  EXPECT_EQ(d.pixels.at(0), ColorRef(0x00FF00));
  // Pictures of other kinds are no frames, whatever their names say: the Windows build, which
  // knows BMP, ICO and GIF by their first bytes, takes none of them either.
  for (const char* kind : {"PNG", "JPEG", "TIFF", "PPM", "XPM"}) {
    const std::string file = folder.File(std::string("really-") + kind + ".bmp");
    ASSERT_TRUE(Convert({"-size", "2x2", "xc:#00FF00", QString(kind) + ":" + QString::fromStdString(file)}))
        << kind;
    EXPECT_EQ(platform.DecodePicture(file).status, DecodeStatus::Unreadable) << kind;
  }
}

TEST_F(PictureDecodeTest, OpensAFileByThePathsOwnBytes) {
  // A name in code page 932 (ソ表.bmp), as packs from Japanese Windows unpack: no UTF-8, so
  // the path must reach the file as the bytes it is.
  const std::string path =
      folder.Write("\x83\x5C\x95\x5C.bmp", Bmp(1, 1, 24, 0, {}, PackColours({{0x123456}}, 24)));
  const platform::DecodedPicture d = platform.DecodePicture(path);
  ASSERT_EQ(d.status, DecodeStatus::Ok);
  EXPECT_EQ(d.pixels.at(0), ColorRef(0x123456));
}

TEST_F(PictureDecodeTest, PutsThePictureOnTheServerAsItDecodesAndDecodesWithoutADisplayToo) {
  const std::string gif = folder.File("3x2.gif");
  ASSERT_TRUE(Convert({"-size", "3x2", "xc:#FF0000", QString::fromStdString(gif)}));
  // On the server at once, before any window shows it: the program keeps no copy to upload.
  const platform::DecodedPicture shown = platform.DecodePicture(gif);
  ASSERT_EQ(shown.status, DecodeStatus::Ok);
  const auto* picture = dynamic_cast<const platform::x11::X11Picture*>(shown.picture.get());
  ASSERT_NE(picture, nullptr);
  ASSERT_NE(picture->Pixmap(), 0u);
  xcb_connection_t* c = platform.Conn().Raw();
  auto geometry = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>(
      xcb_get_geometry_reply(c, xcb_get_geometry(c, picture->Pixmap()), nullptr), &std::free);
  ASSERT_TRUE(geometry);
  EXPECT_EQ(geometry->width, 3);
  EXPECT_EQ(geometry->height, 2);
  // Without a connection the same pixels come, and a picture that holds no pixmap.
  const platform::DecodedPicture alone = platform::x11::DecodePictureFile(gif, nullptr);
  ASSERT_EQ(alone.status, DecodeStatus::Ok);
  EXPECT_EQ(alone.pixels, shown.pixels);
  const auto* bare = dynamic_cast<const platform::x11::X11Picture*>(alone.picture.get());
  ASSERT_NE(bare, nullptr);
  EXPECT_EQ(bare->Pixmap(), 0u);
}

}  // namespace
}  // namespace wisplet::x11test
