// The Linux picture decoder's rules on the table of test pictures and on files made here: the
// signature decides the kind, stated sizes are refused before decoding, an ICO gives its first
// image, a GIF its screen with the first image on it, transparency shows the button face, and
// no damaged file crashes it or gives a picture of the wrong size.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>

#include "platform/host/picture_decoder_posix.h"
#include "program_fixture.h"
#include "tests/pictures/test_pictures.h"

namespace wisplet::testing {
namespace {

using platform::DecodeStatus;
constexpr std::uint32_t kFace = host::kButtonFaceRgb;

class PictureDecoderPosix : public ::testing::Test {
 protected:
  PictureDecoderPosix() {
    for (auto& picture : testpictures::TestPictureTable()) table_[picture.name] = picture.bytes;
  }
  host::PicturePixels Decode(const std::string& name) {
    const auto found = table_.find(name);
    if (found == table_.end()) ADD_FAILURE() << "no test picture " << name;
    return found == table_.end() ? host::PicturePixels{}
                                 : host::DecodePictureBytes(found->second.data(), found->second.size());
  }
  // The picture of that name, which must decode to width x height.
  host::PicturePixels DecodeOk(const std::string& name, int width, int height) {
    host::PicturePixels d = Decode(name);
    EXPECT_EQ(d.status, DecodeStatus::Ok) << name;
    EXPECT_EQ(d.width, width) << name;
    EXPECT_EQ(d.height, height) << name;
    return d;
  }
  static std::uint32_t At(const host::PicturePixels& d, int x, int y) {
    return d.rgb.at(static_cast<std::size_t>(y) * static_cast<std::size_t>(d.width) + static_cast<std::size_t>(x));
  }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::string path = folder_.Path() + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::map<std::string, std::vector<std::uint8_t>> table_;
  TempFolder folder_;
};

TEST_F(PictureDecoderPosix, RefusesStatedSizesBeyondTheLimitsAndPicturesOfNoPixels) {
  const std::pair<const char*, DecodeStatus> cases[] = {
      {"8193 wide.bmp", DecodeStatus::TooLarge},
      {"8193 high, top-down.bmp", DecodeStatus::TooLarge},
      {"most negative height.bmp", DecodeStatus::TooLarge},
      {"8192 x 4096.bmp", DecodeStatus::TooLarge},
      {"screen 9000 wide.gif", DecodeStatus::TooLarge},
      {"image 9000 high on a small screen.gif", DecodeStatus::TooLarge},
      {"image stating 9000 pixels.ico", DecodeStatus::TooLarge},
      {"image stating 9000 x 1.ico", DecodeStatus::TooLarge},
      {"8192 wide, allowed.bmp", DecodeStatus::Ok},
      {"0 wide.bmp", DecodeStatus::Unreadable},
      {"0 high.bmp", DecodeStatus::Unreadable},
      {"screen 0 x 0.gif", DecodeStatus::Unreadable},
      {"image of no pixels.gif", DecodeStatus::Unreadable},
      {"24-bit, last row missing.bmp", DecodeStatus::Unreadable},
      {"image cut off.ico", DecodeStatus::Unreadable},
      {"colour table beyond the end.bmp", DecodeStatus::Unreadable},
      {"pixel offset beyond the end.bmp", DecodeStatus::Unreadable},
      {"no images.ico", DecodeStatus::Unreadable},
      {"no image.gif", DecodeStatus::Unreadable},
      {"a GIF named .bmp.bmp", DecodeStatus::Ok},
      {"a PNG named .bmp.bmp", DecodeStatus::Unreadable},
      {"text.bmp", DecodeStatus::Unreadable},
      {"empty.gif", DecodeStatus::Unreadable},
  };
  for (const auto& [name, status] : cases) {
    const host::PicturePixels d = Decode(name);
    EXPECT_EQ(d.status, status) << name;
    if (status != DecodeStatus::Ok) {
      EXPECT_TRUE(d.rgb.empty()) << name;
      EXPECT_EQ(d.width, 0) << name;
    }
  }
}

TEST_F(PictureDecoderPosix, TakesAnIcosFirstImageAndAppliesItsMask) {
  // GdkPixbuf alone would take the 48 x 48 image, the largest.
  DecodeOk("16 4-bit, 32 32-bit, 48 24-bit.ico", 16, 16);
  DecodeOk("PNG first.ico", 24, 24);
  // A 24-bit image: the AND mask's diagonal and top-right corner show the button face.
  const host::PicturePixels masked = DecodeOk("48 24-bit, 16 8-bit.ico", 48, 48);
  EXPECT_EQ(At(masked, 0, 0), kFace);
  EXPECT_EQ(At(masked, 47, 0), kFace);
  EXPECT_EQ(At(masked, 20, 20), kFace);
  EXPECT_EQ(At(masked, 1, 0), 0x3589E5u);  // the colour the test pictures give (1, 0)
  // A 1-bit image shows its palette's two colours, not black and white.
  const host::PicturePixels bits = DecodeOk("1-bit with mask.ico", 16, 16);
  for (std::uint32_t c : bits.rgb) EXPECT_TRUE(c != 0 && c != 0xFFFFFF) << std::hex << c;
}

TEST_F(PictureDecoderPosix, PlacesAGifsFirstImageOnItsScreenWithTheRestShowingTheButtonFace) {
  const host::PicturePixels d = DecodeOk("image on a larger screen, opaque.gif", 9, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 9; ++x)
      EXPECT_EQ(At(d, x, y) == kFace, x < 2 || x >= 7 || y < 4 || y >= 7) << x << "," << y;
  // Clipped where it runs off the screen.
  const host::PicturePixels beyond = DecodeOk("image beyond the screen.gif", 5, 5);
  EXPECT_EQ(At(beyond, 2, 2), kFace);
  EXPECT_NE(At(beyond, 3, 2), kFace);
  EXPECT_NE(At(beyond, 4, 4), kFace);
  // A cut image shows what the file holds; the rest is never set.
  const host::PicturePixels cut = DecodeOk("cut off in the image.gif", 7, 5);
  EXPECT_NE(At(cut, 0, 0), kFace);
  EXPECT_EQ(At(cut, 6, 4), kFace);
  // Only the first image shows: the second would set (2, 3), which the first leaves clear.
  const host::PicturePixels two = DecodeOk("two frames.gif", 6, 4);
  EXPECT_EQ(At(two, 2, 3), kFace);
  EXPECT_EQ(At(two, 4, 0), kFace);
  EXPECT_EQ(std::count(two.rgb.begin(), two.rgb.end(), kFace), 2);
}

TEST_F(PictureDecoderPosix, ColoursComeAtFullRangeAndTransparencyOverTheButtonFace) {
  // 16-bit colours are widened to the full range, as Windows does: 0x1F is 0xFF, not 0xF8.
  EXPECT_EQ(At(DecodeOk("16-bit 565 bit fields.bmp", 5, 4), 0, 0), 0x0028CEu);  // 0, 40, 200 stored as 0, 10, 25
  // Pixels a run-length BMP never sets are transparent.
  const host::PicturePixels rle = DecodeOk("RLE8.bmp", 6, 4);
  for (int x = 0; x < 6; ++x) EXPECT_EQ(At(rle, x, 0), kFace);
  EXPECT_EQ(At(rle, 2, 2), kFace);  // skipped by a delta
  EXPECT_NE(At(rle, 1, 2), kFace);
  EXPECT_EQ(host::OverButtonFace(0xFF123456), 0x123456u);
  EXPECT_EQ(host::OverButtonFace(0x00123456), kFace);
  EXPECT_EQ(host::OverButtonFace(0x80FFFFFF), 0xF8F8F8u);  // (255 * 128 + 240 * 127 + 127) / 255
  EXPECT_EQ(host::OverButtonFace(0x80000000), 0x787878u);
  const std::uint32_t blended = host::OverButtonFace(0x3D3589E5);  // alpha 61
  EXPECT_EQ(At(DecodeOk("32-bit V5 with alpha.bmp", 5, 4), 1, 0), blended);
  EXPECT_EQ(At(DecodeOk("32-bit with alpha.ico", 32, 32), 1, 0), blended);
  // The fourth byte of a BI_RGB picture is no alpha.
  EXPECT_EQ(At(DecodeOk("32-bit.bmp", 5, 4), 1, 0), 0x3589E5u);
}

TEST_F(PictureDecoderPosix, ReadsFilesByThePathsOwnBytes) {
  const std::vector<std::uint8_t>& bmp = table_.at("24-bit.bmp");
  // ソ表.bmp in code page 932, as packs from Japanese Windows unpack.
  const host::PicturePixels d = host::DecodePictureFile(Write("\x83\x5C\x95\x5C.bmp", bmp));
  ASSERT_EQ(d.status, DecodeStatus::Ok);
  EXPECT_EQ(d.rgb, host::DecodePictureBytes(bmp.data(), bmp.size()).rgb);
  EXPECT_EQ(host::DecodePictureFile(folder_.Path() + "/missing.bmp").status, DecodeStatus::Unreadable);
  EXPECT_EQ(host::DecodePictureFile(folder_.Path()).status, DecodeStatus::Unreadable);
}

// A buffer given back from an earlier picture is decoded into: whatever it held and whatever
// its size, the pixels are the picture's own, the button face too where a GIF's screen goes
// beyond its first image.
TEST_F(PictureDecoderPosix, DecodesIntoAGivenBufferOfAnySizeAsIntoANewOne) {
  for (const char* name : {"24-bit.bmp", "image on a larger screen, opaque.gif", "48 24-bit, 16 8-bit.ico"}) {
    const std::string path = Write("given.bin", table_.at(name));
    const host::PicturePixels fresh = host::DecodePictureFile(path);
    ASSERT_EQ(fresh.status, DecodeStatus::Ok) << name;
    for (const std::size_t size : {std::size_t{0}, fresh.rgb.size() / 2, fresh.rgb.size(), fresh.rgb.size() * 3}) {
      const host::PicturePixels reused = host::DecodePictureFile(path, std::vector<std::uint32_t>(size, 0x123456));
      EXPECT_EQ(reused.rgb, fresh.rgb) << name << " into a buffer of " << size;
    }
  }
}

TEST_F(PictureDecoderPosix, DamagedFilesNeverCrashAndNeverGiveAPictureOfTheWrongSize) {
  std::uint32_t seed = 12345;
  const auto next = [&] {
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
  };
  const auto check = [](const host::PicturePixels& d, const std::string& what) {
    if (d.status == DecodeStatus::Ok) {
      ASSERT_GT(d.width, 0) << what;
      ASSERT_EQ(d.rgb.size(), static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height)) << what;
    } else {
      ASSERT_TRUE(d.rgb.empty()) << what;
    }
  };
  for (const char* name : {"8-bit.bmp", "RLE4.bmp", "16 4-bit, 32 32-bit, 48 24-bit.ico", "PNG first.ico",
                           "interlaced.gif", "two frames.gif"}) {
    const std::vector<std::uint8_t>& original = table_.at(name);
    for (std::size_t length = 0; length < original.size(); length += 1 + length / 16)
      check(host::DecodePictureBytes(original.data(), length), std::string(name) + " cut to " + std::to_string(length));
    for (int round = 0; round < 60; ++round) {
      std::vector<std::uint8_t> damaged = original;
      for (int flips = 1 + static_cast<int>(next() % 4); flips > 0; --flips)
        damaged[next() % damaged.size()] = static_cast<std::uint8_t>(next());
      check(host::DecodePictureBytes(damaged.data(), damaged.size()), std::string(name) + " round " + std::to_string(round));
    }
  }
}

}  // namespace
}  // namespace wisplet::testing
