// Tests of the compiled-in pictures: the handle's face fills exactly the handle's region and both
// pictures match the drawn files in assets/ they were generated with.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "assets/builtin_pictures.h"

namespace wisplet {
namespace {

struct Rect {
  int left, top, right, bottom;
};

// The handle's window region: the face must show through every pixel of it and nowhere else.
constexpr std::array<Rect, 7> kBadge = {{
    {1, 1, 13, 3}, {1, 3, 14, 5}, {1, 5, 15, 10}, {1, 10, 14, 12},
    {1, 12, 13, 13}, {3, 13, 12, 14}, {5, 14, 10, 15},
}};

bool InBadge(int x, int y) {
  for (const Rect& r : kBadge) {
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  }
  return false;
}

std::uint32_t Pixel(const assets::BuiltinImage& image, int x, int y) {
  return image.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
                      static_cast<std::size_t>(x)];
}

bool Opaque(std::uint32_t argb) { return (argb >> 24) == 0xFF; }

std::filesystem::path AssetsFolder() {
  // The source tree is found from this file's own path, so the test needs no installed copy.
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "assets";
}

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t Le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + static_cast<std::size_t>(i)];
  return v;
}

struct Decoded {
  int width = 0;
  int height = 0;
  int colours = 0;  // the colour table's size, 0 for a picture without one
  std::vector<std::uint32_t> argb;
};

// An uncompressed bottom-up 24-bit BMP; nothing is transparent.
std::optional<Decoded> ReadBmp24(const std::vector<std::uint8_t>& b) {
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || Le(b, 14, 4) != 40) return std::nullopt;
  const auto width = static_cast<std::int32_t>(Le(b, 18, 4));
  const auto height = static_cast<std::int32_t>(Le(b, 22, 4));
  if (width <= 0 || height <= 0 || width > 256 || height > 256) return std::nullopt;
  if (Le(b, 28, 2) != 24 || Le(b, 30, 4) != 0) return std::nullopt;
  const std::size_t offset = Le(b, 10, 4);
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
  if (offset > b.size() || (b.size() - offset) / stride < static_cast<std::size_t>(height)) return std::nullopt;
  Decoded out{width, height, 0, {}};
  for (int y = 0; y < height; ++y) {
    const std::size_t row = offset + static_cast<std::size_t>(height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const std::size_t at = row + static_cast<std::size_t>(x) * 3;
      out.argb.push_back(0xFF000000u | (std::uint32_t{b[at + 2]} << 16) | (std::uint32_t{b[at + 1]} << 8) | b[at]);
    }
  }
  return out;
}

// The first image of an ICO with a 4-bit colour table and an AND mask; masked pixels are 0.
std::optional<Decoded> ReadIco4(const std::vector<std::uint8_t>& b) {
  if (b.size() < 22 || Le(b, 0, 2) != 0 || Le(b, 2, 2) != 1 || Le(b, 4, 2) < 1) return std::nullopt;
  const int width = b[6] == 0 ? 256 : b[6];
  const int height = b[7] == 0 ? 256 : b[7];
  const int colours = b[8];
  const std::size_t size = Le(b, 14, 4);
  const std::size_t offset = Le(b, 18, 4);
  if (offset > b.size() || size > b.size() - offset || size < 40 + 16 * 4) return std::nullopt;
  if (Le(b, offset, 4) != 40 || Le(b, offset + 4, 4) != static_cast<std::uint32_t>(width) ||
      Le(b, offset + 8, 4) != static_cast<std::uint32_t>(height * 2) || Le(b, offset + 14, 2) != 4) {
    return std::nullopt;
  }
  const std::size_t table = offset + 40;
  const std::size_t xor_stride = ((static_cast<std::size_t>(width) * 4 + 31) / 32) * 4;
  const std::size_t and_stride = ((static_cast<std::size_t>(width) + 31) / 32) * 4;
  const std::size_t xor_bits = table + 16 * 4;
  const std::size_t and_bits = xor_bits + xor_stride * static_cast<std::size_t>(height);
  if (and_bits + and_stride * static_cast<std::size_t>(height) > offset + size) return std::nullopt;
  Decoded out{width, height, colours, {}};
  for (int y = 0; y < height; ++y) {
    const std::size_t flipped = static_cast<std::size_t>(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      const auto ux = static_cast<std::size_t>(x);
      const bool masked = (b[and_bits + flipped * and_stride + ux / 8] >> (7 - ux % 8)) & 1;
      const std::uint8_t pair = b[xor_bits + flipped * xor_stride + ux / 2];
      const std::size_t entry = table + 4 * static_cast<std::size_t>(ux % 2 == 0 ? pair >> 4 : pair & 0x0F);
      out.argb.push_back(masked ? 0u
                                : 0xFF000000u | (std::uint32_t{b[entry + 2]} << 16) |
                                      (std::uint32_t{b[entry + 1]} << 8) | b[entry]);
    }
  }
  return out;
}

TEST(ControlFace, ShowsExactlyTheHandleRegion) {
  const assets::BuiltinImage face = assets::ControlFace();
  ASSERT_EQ(face.width, 16);
  ASSERT_EQ(face.height, 16);
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) {
      const std::uint32_t p = Pixel(face, x, y);
      EXPECT_TRUE((p >> 24) == 0 || (p >> 24) == 0xFF) << "half-transparent pixel at " << x << "," << y;
      EXPECT_EQ(Opaque(p), InBadge(x, y)) << "pixel " << x << "," << y;
    }
  }
}

TEST(ControlFace, IsARedBadgeWithABlackOutline) {
  const assets::BuiltinImage face = assets::ControlFace();
  ASSERT_EQ(face.width, 16);
  int red = 0;
  for (int y = 1; y < 15; ++y) {
    for (int x = 1; x < 15; ++x) {
      if (!InBadge(x, y)) continue;
      const bool edge = !InBadge(x - 1, y) || !InBadge(x + 1, y) || !InBadge(x, y - 1) || !InBadge(x, y + 1);
      const std::uint32_t p = Pixel(face, x, y);
      if (edge) {
        EXPECT_EQ(p, 0xFF000000u) << "outline pixel " << x << "," << y;
      }
      const std::uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      if (r > 160 && g < 64 && b < 64) ++red;
    }
  }
  EXPECT_GT(red, 40) << "most of the badge's inside should be red";
}

TEST(ControlFace, MatchesTheDrawnBitmap) {
  const std::optional<Decoded> bmp = ReadBmp24(ReadFile(AssetsFolder() / "control_face.bmp"));
  ASSERT_TRUE(bmp.has_value()) << "cannot read " << (AssetsFolder() / "control_face.bmp").string();
  const assets::BuiltinImage face = assets::ControlFace();
  ASSERT_EQ(bmp->width, face.width);
  ASSERT_EQ(bmp->height, face.height);
  // The bitmap's background is the colour of its top-left pixel, used nowhere in the badge.
  const std::uint32_t background = bmp->argb[0];
  for (int y = 0; y < face.height; ++y) {
    for (int x = 0; x < face.width; ++x) {
      const std::uint32_t drawn = bmp->argb[static_cast<std::size_t>(y * face.width + x)];
      const std::uint32_t built = Pixel(face, x, y);
      if (drawn == background) {
        EXPECT_FALSE(Opaque(built)) << "pixel " << x << "," << y;
      } else {
        EXPECT_EQ(built, drawn) << "pixel " << x << "," << y;
      }
    }
  }
}

TEST(ProgramIcon, IsThe16ColourIconFileItWasBuiltFrom) {
  const std::vector<std::uint8_t> file = ReadFile(AssetsFolder() / "wisplet.ico");
  const std::span<const std::uint8_t> embedded = assets::ProgramIconFile();
  ASSERT_FALSE(file.empty()) << "cannot read " << (AssetsFolder() / "wisplet.ico").string();
  EXPECT_TRUE(std::equal(file.begin(), file.end(), embedded.begin(), embedded.end()));

  const std::optional<Decoded> ico = ReadIco4(std::vector<std::uint8_t>(embedded.begin(), embedded.end()));
  ASSERT_TRUE(ico.has_value());
  EXPECT_EQ(ico->width, 32);
  EXPECT_EQ(ico->height, 32);
  EXPECT_EQ(ico->colours, 16);

  const assets::BuiltinImage icon = assets::ProgramIcon();
  ASSERT_EQ(icon.width, 32);
  ASSERT_EQ(icon.height, 32);
  std::set<std::uint32_t> colours;
  int masked = 0;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      const std::uint32_t built = Pixel(icon, x, y);
      EXPECT_EQ(built, ico->argb[static_cast<std::size_t>(y * 32 + x)]) << "pixel " << x << "," << y;
      if (Opaque(built)) colours.insert(built); else ++masked;
    }
  }
  EXPECT_LE(colours.size(), 16u);
  // The badge's cut corners are masked, so the icon is not a plain square.
  EXPECT_GT(masked, 0);
  EXPECT_FALSE(Opaque(Pixel(icon, 31, 31)));
  EXPECT_TRUE(Opaque(Pixel(icon, 16, 16)));
}

}  // namespace
}  // namespace wisplet
