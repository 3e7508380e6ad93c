// Decoding real BMP, ICO and GIF files made by the test: the pixels the program gets
// (0x00BBGGRR, transparent ones over the button face), the first image of an ICO or GIF, the
// sizes refused before decoding, and the bitmap a window shows.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/win32/win32_test_pictures.h"
#include "tests/win32/win32_test_support.h"

namespace wisplet::win32 {
namespace {

using testing::BitmapInfoHeader;
using testing::Bmp24;
using testing::Bytes;
using testing::FileHeader;
using testing::Put16;
using testing::Put32;
using testing::Rgb;

// A GIF whose logical screen is screenW × screenH, with one image of 4 colours placed at
// (left, top), colour index 0 transparent. The LZW data clears the table before every pixel,
// so every code is 3 bits wide.
Bytes Gif(int screenW, int screenH, int left, int top, int w, int h, const std::vector<int>& indexes,
          const std::uint32_t (&palette)[4], bool secondImage = false) {
  Bytes b = "GIF89a";
  Put16(b, screenW);
  Put16(b, screenH);
  b += static_cast<char>(0x81);  // a global table of 4 colours
  b += '\0';
  b += '\0';
  // The palette values have red in the lowest byte, so writing from the low byte up gives the red,
  // green, blue order of a GIF table.
  for (std::uint32_t c : palette) {
    b += static_cast<char>(c & 0xFF);
    b += static_cast<char>((c >> 8) & 0xFF);
    b += static_cast<char>((c >> 16) & 0xFF);
  }
  // Both images share w and h, but the number of pixels written is that of px. A test can
  // therefore state a size of 9000 rows and supply a single pixel.
  auto image = [&](int l, int t, const std::vector<int>& px) {
    b += "\x21\xF9\x04\x01";  // graphic control: index 0 is transparent
    // Two bytes of delay, the transparent index 0 and the block's end. The length is given because
    // a plain literal would end at its first zero.
    b += Bytes("\0\0\0\0", 4);
    b += '\x2C';
    Put16(b, l);
    Put16(b, t);
    Put16(b, w);
    Put16(b, h);
    b += '\0';
    b += '\x02';  // minimum code size
    std::vector<int> codes;
    for (int index : px) {
      codes.push_back(4);  // clear
      codes.push_back(index);
    }
    codes.push_back(5);  // end
    Bytes data;
    std::uint32_t acc = 0;
    int bits = 0;
    for (int code : codes) {
      // Codes are packed from the lowest bit up. For 4, 1, 4 the accumulator reaches 4 + 8 + 256 =
      // 0x10C with 9 bits: byte 0x0C goes out and one bit, a 1, stays for the next code.
      acc |= static_cast<std::uint32_t>(code) << bits;
      bits += 3;
      while (bits >= 8) {
        data += static_cast<char>(acc & 0xFF);
        acc >>= 8;
        bits -= 8;
      }
    }
    // The last, partly filled byte must go out too, or the end code could be lost.
    if (bits > 0) data += static_cast<char>(acc & 0xFF);
    // GIF data comes in blocks of at most 255 bytes, each led by its length; a block of length 0
    // ends them.
    for (std::size_t i = 0; i < data.size(); i += 255) {
      const Bytes chunk = data.substr(i, 255);
      b += static_cast<char>(chunk.size());
      b += chunk;
    }
    b += '\0';
  };
  // The literal is split because a, b and c are hex digits and would otherwise be read as part of
  // the \\x03 escape.
  b += "\x21\xFE\x03" "abc" + Bytes(1, '\0');  // a comment before the first image
  image(left, top, indexes);
  // The second image is filled with colour 3 from the screen's corner, so it would visibly
  // overwrite the first if a decoder drew it.
  if (secondImage) image(0, 0, std::vector<int>(indexes.size(), 3));
  b += '\x3B';
  return b;
}

// One ICO image: 32-bit BGRA rows top to bottom with their alpha, and an AND mask of zeros.
Bytes IcoImage32(int width, const std::vector<std::vector<std::uint32_t>>& rowsArgb) {
  const int height = static_cast<int>(rowsArgb.size());
  // An ICO image states twice its height, because the header counts the colour rows and the mask
  // rows together.
  Bytes b = BitmapInfoHeader(width, height * 2, 32);
  // The rows are written in reverse because a bitmap with a positive height is stored from the
  // bottom up.
  for (auto row = rowsArgb.rbegin(); row != rowsArgb.rend(); ++row)
    for (std::uint32_t argb : *row) Put32(b, argb);
  // The mask has one bit per pixel and rows padded to 4 bytes: a width of 2 takes 4 bytes, a width
  // of 33 takes 8.
  const int maskRow = ((width + 31) / 32) * 4;
  b += Bytes(static_cast<std::size_t>(maskRow * height), '\0');
  return b;
}

Bytes Ico(const std::vector<std::pair<int, Bytes>>& images) {
  Bytes b;
  Put16(b, 0);
  Put16(b, 1);
  Put16(b, static_cast<std::uint32_t>(images.size()));
  // The image data starts after the 6-byte header and a 16-byte entry per image, so with two
  // images the first begins at 38.
  std::uint32_t offset = static_cast<std::uint32_t>(6 + 16 * images.size());
  for (const auto& [side, data] : images) {
    // The side has a single byte, in which 0 stands for 256. It is written as given and need not
    // match the image's own header, which the test of the size limit uses.
    b += static_cast<char>(side >= 256 ? 0 : side);
    b += static_cast<char>(side >= 256 ? 0 : side);
    b += '\0';
    b += '\0';
    Put16(b, 1);
    Put16(b, 32);
    Put32(b, static_cast<std::uint32_t>(data.size()));
    Put32(b, offset);
    offset += static_cast<std::uint32_t>(data.size());
  }
  // The data must follow in the order of the entries, since the offsets above were added up in
  // that order.
  for (const auto& image : images) b += image.second;
  return b;
}

class Win32Pictures : public ::testing::Test {
 protected:
  // Goes through a real file, as the program does. A test that decodes several pictures gives them
  // names of its own where the extension matters.
  platform::DecodedPicture Decode(const Bytes& bytes, const std::string& name = "a.bmp") {
    folder.Write(name, bytes);
    return platform.DecodePicture(folder.Utf8(name));
  }
  Win32Platform platform{GetModuleHandleW(nullptr)};
  testing::TempFolder folder;
  // Asked of the system instead of written as a constant, so the expected pixels hold under
  // whatever colours the desktop uses.
  const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
};

TEST_F(Win32Pictures, BmpRowsComeTopDownAsColourValues) {
  const std::uint32_t red = Rgb(255, 0, 0), green = Rgb(0, 255, 0), blue = Rgb(0, 0, 255),
                      grey = Rgb(1, 2, 3);
  // Three 24-bit pixels take 9 bytes, which the format pads to 12, so this width also checks that
  // row padding is skipped. The unequal channels of the last pixel would show red and blue
  // swapped.
  const auto d = Decode(Bmp24(3, {{red, green, blue}, {grey, red, Rgb(250, 251, 252)}}));
  ASSERT_EQ(d.status, platform::DecodeStatus::Ok);
  EXPECT_EQ(d.width, 3);
  EXPECT_EQ(d.height, 2);
  EXPECT_EQ(d.pixels, (std::vector<std::uint32_t>{red, green, blue, grey, red, Rgb(250, 251, 252)}));
  ASSERT_NE(d.picture, nullptr);
  EXPECT_EQ(d.picture->Width(), 3);
  EXPECT_EQ(d.picture->Height(), 2);
}

TEST_F(Win32Pictures, PalettedTopDownAndThirtyTwoBitBmps) {
  // 8 bits with a palette of two colours, rows stored top-down (negative height).
  Bytes paletted = BitmapInfoHeader(2, -2, 8, 2);
  paletted += Bytes("\x10\x20\x30\x00\xF0\xE0\xD0\x00", 8);  // BGR0 entries
  // Each row has two indexes and two bytes of padding: 0, 1 and then 1, 1. Read in the wrong
  // direction the result would be b, b, a, b.
  paletted += Bytes("\x00\x01\x00\x00\x01\x01\x00\x00", 8);
  // The pixels start after the file header of 14 bytes, the info header of 40 and two palette
  // entries of 4.
  auto d = Decode(FileHeader(paletted, 14 + 40 + 8), "p.bmp");
  ASSERT_EQ(d.status, platform::DecodeStatus::Ok);
  const std::uint32_t a = Rgb(0x30, 0x20, 0x10), b = Rgb(0xD0, 0xE0, 0xF0);
  EXPECT_EQ(d.pixels, (std::vector<std::uint32_t>{a, b, b, b}));

  // 32 bits without an alpha mask: the fourth byte is no transparency.
  Bytes opaque = BitmapInfoHeader(1, 1, 32) + Bytes("\x01\x02\x03\x00", 4);
  d = Decode(FileHeader(opaque, 54), "o.bmp");
  ASSERT_EQ(d.status, platform::DecodeStatus::Ok);
  EXPECT_EQ(d.pixels, (std::vector<std::uint32_t>{Rgb(3, 2, 1)}));
}

TEST_F(Win32Pictures, GifTransparencyShowsTheButtonFaceAndTheFirstImageSitsOnItsScreen) {
  const std::uint32_t palette[4] = {Rgb(9, 9, 9), Rgb(255, 0, 0), Rgb(0, 128, 0), Rgb(0, 0, 200)};
  // A 4 × 3 screen with a 2 × 2 image at (1, 1); a second image that must not show.
  const auto d = Decode(Gif(4, 3, 1, 1, 2, 2, {1, 0, 2, 3}, palette, true), "a.gif");
  ASSERT_EQ(d.status, platform::DecodeStatus::Ok);
  EXPECT_EQ(d.width, 4);
  EXPECT_EQ(d.height, 3);
  const std::uint32_t r = palette[1], g = palette[2], b = palette[3], f = face;
  // Indexes 1, 0, 2, 3 placed at (1, 1) give red and a transparent pixel in the middle row, green
  // and blue in the last. The transparent pixel and the screen around the image both show the
  // button face.
  EXPECT_EQ(d.pixels, (std::vector<std::uint32_t>{f, f, f, f,  //
                                                  f, r, f, f,  //
                                                  f, g, b, f}));
}

TEST_F(Win32Pictures, IcoGivesItsFirstImageBlendedOverTheButtonFace) {
  // The first image, 2 × 2: opaque red, fully transparent, half-transparent white, opaque blue.
  const Bytes first = IcoImage32(2, {{0xFFFF0000, 0x00123456}, {0x80FFFFFF, 0xFF0000FF}});
  // Larger than the first and of another colour, so a decoder that picks the biggest image instead
  // of the first fails on the size.
  const Bytes second = IcoImage32(3, {{0xFF00FF00, 0xFF00FF00, 0xFF00FF00},
                                      {0xFF00FF00, 0xFF00FF00, 0xFF00FF00},
                                      {0xFF00FF00, 0xFF00FF00, 0xFF00FF00}});
  const auto d = Decode(Ico({{2, first}, {3, second}}), "a.ico");
  ASSERT_EQ(d.status, platform::DecodeStatus::Ok);
  ASSERT_EQ(d.width, 2);
  ASSERT_EQ(d.height, 2);
  // Adding 127 before dividing by 255 rounds to the nearest value. White at alpha 128 over a
  // channel of 240 gives (32640 + 30480 + 127) / 255 = 248.
  auto blend = [](std::uint32_t over, std::uint32_t under, std::uint32_t a) {
    std::uint32_t out = 0;
    for (int shift : {0, 8, 16}) {
      const std::uint32_t c = (((over >> shift) & 0xFF) * a + ((under >> shift) & 0xFF) * (255 - a) + 127) / 255;
      out |= c << shift;
    }
    return out;
  };
  EXPECT_EQ(d.pixels[0], Rgb(255, 0, 0));
  // The stored colour under alpha 0 is not black, so any of it leaking into the result would show.
  EXPECT_EQ(d.pixels[1], face);
  EXPECT_EQ(d.pixels[2], blend(Rgb(255, 255, 255), face, 0x80));
  EXPECT_EQ(d.pixels[3], Rgb(0, 0, 255));
}

TEST_F(Win32Pictures, SizesBeyondTheLimitAreRefusedBeforeDecoding) {
  const std::uint32_t palette[4] = {0, 1, 2, 3};
  // The length is passed because the data contains zero bytes.
  const Bytes kPng(
      "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x02\x00"
      "\x00\x00\x02\x08\x02\x00\x00\x00\xfd\xd4\x9a\x73\x00\x00\x00\x11\x49\x44\x41\x54\x78"
      "\x9c\x63\xf8\xcf\xc0\xc0\x00\xc2\x20\xe2\x3f\x00\x1a\xf3\x03\xfd\x42\x27\x4b\xb0\x00"
      "\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
      74);
  struct Case {
    const char* what;
    Bytes bytes;
    const char* name;
    platform::DecodeStatus status;
  };
  // The oversized BMP and ICO cases consist of headers without pixels, so TooLarge has to come
  // from the stated size alone. The most negative height is a case of its own because it has no
  // positive counterpart in 32 bits, and simply negating it would overflow. The ICO's directory
  // entry says 16 while its image header says 9000, so the entry cannot be relied on.
  const Case cases[] = {
      {"BMP 8193 wide", FileHeader(BitmapInfoHeader(8193, 1, 24), 54), "w.bmp",
       platform::DecodeStatus::TooLarge},
      {"BMP 8193 high, top-down", FileHeader(BitmapInfoHeader(1, -8193, 24), 54), "h.bmp",
       platform::DecodeStatus::TooLarge},
      {"BMP of the most negative height", FileHeader(BitmapInfoHeader(1, INT32_MIN, 24), 54),
       "m.bmp", platform::DecodeStatus::TooLarge},
      {"GIF screen 9000 wide", Gif(9000, 1, 0, 0, 1, 1, {1}, palette), "s.gif",
       platform::DecodeStatus::TooLarge},
      {"GIF image 9000 high on a small screen", Gif(2, 2, 0, 0, 1, 9000, {1}, palette), "i.gif",
       platform::DecodeStatus::TooLarge},
      {"ICO whose image states 9000 pixels",
       Ico({{16, BitmapInfoHeader(9000, 18000, 32)}}), "l.ico", platform::DecodeStatus::TooLarge},
      {"BMP 0 wide", FileHeader(BitmapInfoHeader(0, 4, 24), 54), "z.bmp",
       platform::DecodeStatus::Unreadable},
      {"BMP 0 high", FileHeader(BitmapInfoHeader(4, 0, 24), 54), "y.bmp",
       platform::DecodeStatus::Unreadable},
      {"GIF screen 0 high", Gif(4, 0, 0, 0, 1, 1, {1}, palette), "x.gif",
       platform::DecodeStatus::Unreadable},
      {"text", "hello, world", "t.bmp", platform::DecodeStatus::Unreadable},
      {"empty", "", "e.gif", platform::DecodeStatus::Unreadable},
      {"PNG signature", Bytes("\x89PNG\r\n\x1a\n", 8) + Bytes(32, '\0'), "p.ico",
       platform::DecodeStatus::Unreadable},
      // Frame files are known by their content, BMP, ICO or GIF, as on every system.
      {"a whole 2 x 2 PNG named .bmp", kPng, "png.bmp", platform::DecodeStatus::Unreadable},
      {"ICO without images", Bytes("\0\0\1\0\0\0", 6), "n.ico", platform::DecodeStatus::Unreadable},
      {"GIF cut off in its extensions", Bytes("GIF89a\1\0\1\0\0\0\0\x21\xFE\x40", 16), "c.gif",
       platform::DecodeStatus::Unreadable},
  };
  for (const Case& c : cases) {
    const auto d = Decode(c.bytes, c.name);
    EXPECT_EQ(d.status, c.status) << c.what;
    // A refused file must leave nothing behind that a caller could mistake for a picture.
    EXPECT_TRUE(d.pixels.empty()) << c.what;
    EXPECT_EQ(d.picture, nullptr) << c.what;
  }
  EXPECT_EQ(platform.DecodePicture(folder.Utf8("missing.bmp")).status,
            platform::DecodeStatus::Unreadable);
}

TEST_F(Win32Pictures, DamagedFilesNeverCrashAndNeverGiveAPictureOfTheWrongSize) {
  const std::uint32_t palette[4] = {Rgb(9, 9, 9), Rgb(255, 0, 0), Rgb(0, 128, 0), Rgb(0, 0, 200)};
  const std::vector<std::pair<std::string, Bytes>> originals = {
      {"a.bmp", Bmp24(3, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}})},
      {"a.gif", Gif(3, 3, 0, 0, 2, 2, {1, 0, 2, 3}, palette, true)},
      {"a.ico", Ico({{2, IcoImage32(2, {{0xFFFF0000, 0x00123456}, {0x80FFFFFF, 0xFF0000FF}})}})},
  };
  // Either status is accepted, because a changed byte can still leave a readable file; what counts
  // is that the result agrees with its status. A failed ASSERT leaves just this lambda, so the
  // remaining files are still checked.
  auto check = [&](const std::string& name, const Bytes& bytes, const std::string& what) {
    const auto d = Decode(bytes, name);
    if (d.status == platform::DecodeStatus::Ok) {
      ASSERT_GT(d.width, 0) << what;
      ASSERT_GT(d.height, 0) << what;
      // The width is widened before multiplying, so the product is not computed in int.
      ASSERT_EQ(d.pixels.size(), static_cast<std::size_t>(d.width) * d.height) << what;
      ASSERT_NE(d.picture, nullptr) << what;
    } else {
      ASSERT_TRUE(d.pixels.empty()) << what;
      ASSERT_EQ(d.picture, nullptr) << what;
    }
  };
  // A fixed seed gives the same damage on every run, so the round named in a failure can be
  // repeated.
  std::uint32_t seed = 12345;
  auto next = [&] {
    // The unsigned product wraps at 32 bits by definition. The shift drops the lowest bits, which
    // repeat after few steps in a generator of this kind.
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  for (const auto& [name, original] : originals) {
    // Every cut-off length, then bytes changed at random places.
    for (std::size_t length = 0; length < original.size(); ++length)
      check(name, original.substr(0, length), name + " cut to " + std::to_string(length));
    for (int round = 0; round < 80; ++round) {
      Bytes damaged = original;
      // Makes 1 to 4 changes; two may hit the same byte, and a new value may equal the old one.
      for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips)
        damaged[next() % damaged.size()] = static_cast<char>(next() & 0xFF);
      check(name, damaged, name + " damaged in round " + std::to_string(round));
    }
  }
}

TEST_F(Win32Pictures, FileNamesBeyondTheAnsiCodePageDecode) {
  // The second character lies outside the 16-bit range and needs two UTF-16 units, so the
  // conversion of the name is tested beyond simple characters.
  const auto d = Decode(Bmp24(1, {{Rgb(1, 2, 3)}}), "\xe3\x81\x82\xf0\x9f\x98\x80.bmp");  // あ😀
  EXPECT_EQ(d.status, platform::DecodeStatus::Ok);
}

TEST_F(Win32Pictures, AWindowShowsItsPictureAtTheTopLeftUnscaled) {
  const std::uint32_t red = Rgb(255, 0, 0), blue = Rgb(0, 0, 255);
  const auto d = Decode(Bmp24(2, {{red, blue}, {blue, red}}));
  ASSERT_EQ(d.status, platform::DecodeStatus::Ok);
  const platform::WindowId id = platform.CreateWindow(platform::WindowKind::Character);
  const float tpp = platform.TwipsPerPixelX();
  // The window is 4 by 4 pixels and the picture 2 by 2, which leaves background to check at (3, 3)
  // and would reveal stretching.
  platform.MoveWindow(id, 40 * tpp, 40 * tpp, 4 * tpp, 4 * platform.TwipsPerPixelY());
  platform.ShowWindow(id);
  platform.SetWindowPicture(id, d.picture);
  // Painting happens through messages, so they have to be handled before the pixels are read from
  // the screen.
  testing::PumpFor(platform, 200);
  HWND hwnd = platform.NativeWindow(id);
  HDC dc = GetDC(hwnd);
  // GetPixel returns red in the lowest byte, like the decoded pixels, so the values compare
  // directly.
  EXPECT_EQ(GetPixel(dc, 0, 0), red);
  EXPECT_EQ(GetPixel(dc, 1, 0), blue);
  EXPECT_EQ(GetPixel(dc, 0, 1), blue);
  EXPECT_EQ(GetPixel(dc, 1, 1), red);
  EXPECT_EQ(GetPixel(dc, 3, 3), face);  // beyond the picture: the window's background
  ReleaseDC(hwnd, dc);
}

TEST_F(Win32Pictures, BuiltInPicturesComeFromTheExecutablesResources) {
  const auto faceBitmap = platform.LoadBuiltinPicture(platform::BuiltinPicture::ControlFace);
  ASSERT_NE(faceBitmap, nullptr);
  EXPECT_GT(faceBitmap->Width(), 0);
  EXPECT_GT(faceBitmap->Height(), 0);
  const auto icon = platform.LoadBuiltinPicture(platform::BuiltinPicture::ProgramIcon);
  ASSERT_NE(icon, nullptr);
  // The icon's size is fixed at 32 by 32, while the face above merely has to have a size.
  EXPECT_EQ(icon->Width(), 32);
  EXPECT_EQ(icon->Height(), 32);
}

}  // namespace
}  // namespace wisplet::win32
