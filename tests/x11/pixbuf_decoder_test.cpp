// The Linux decoder (GdkPixbuf's loaders) beside the one it replaced (Qt's image readers) on the
// table of test pictures: the same status, size and pixels for every picture, apart from the
// pictures where Qt's readers break a rule the program keeps, each named here with the rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "platform/host/picture_decoder_posix.h"
#include "qt_picture_reader.h"
#include "tests/pictures/test_pictures.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

// What the new decoder gives for these is checked in tests/picture_decoder_posix_test.cpp;
// the Windows build (WIC) gives the same, as scripts/wine-compare-pictures.sh shows.
const std::map<std::string, const char*> kQtBreaksTheRule = {
    {"16-bit 565 bit fields.bmp", "Qt widens 5 and 6 bits with zero bits: full red shows F8"},
    {"16-bit 555.bmp", "Qt widens 5 bits with zero bits: full red shows F8"},
    {"32-bit with alpha.ico", "Qt blends an icon's alpha after premultiplying it, one off"},
    {"48 24-bit, 16 8-bit.ico", "Qt ignores the AND mask of a 24-bit icon image"},
    {"PNG second.ico", "Qt ignores the AND mask of a 24-bit icon image"},
    {"image on a larger screen, opaque.gif",
     "Qt fills the screen beyond an opaque first image with the background colour"},
    {"image beyond the screen.gif",
     "Qt fills the screen beyond an opaque first image with the background colour"},
    {"screen 0 x 0.gif", "Qt takes the first image's size for a screen of no pixels"},
    {"image of no pixels.gif", "Qt shows a first image of no pixels as a screen of the background colour"},
    {"image 9000 high on a small screen.gif", "Qt does not check the first image's stated size"},
    {"image stating 9000 pixels.ico", "Qt refuses the image's allocation, not its stated size"},
    {"image stating 9000 x 1.ico", "Qt refuses the decoded size, not the stated one"},
    {"cut off in the image.gif", "Qt shows the pixels a cut GIF never reaches black"},
    {"RLE8, cut off.bmp", "Qt moves a run-length BMP's bottom row one pixel on when the file is cut"},
};
// Qt leaves the pixels a run-length BMP never sets as whatever its memory held (colour 0 in
// one build, transparent in another): these compare where the file sets the pixels.
const char* const kQtLeavesUnsetPixelsUndefined[] = {"RLE8.bmp", "RLE4.bmp"};

std::string Describe(platform::DecodeStatus status, int width, int height,
                     const std::vector<std::uint32_t>& rgb) {
  return testpictures::DescribeDecoding(static_cast<int>(status), width, height, rgb);
}

TEST(PixbufDecoder, DecodesTheTestPicturesAsQtsReadersDoWhereTheyKeepTheRules) {
  TempFolder folder;
  for (const auto& picture : testpictures::TestPictureTable()) {
    SCOPED_TRACE(picture.name);
    const std::string path = folder.Write(picture.name, picture.bytes);
    const host::PicturePixels qt = QtDecodePixels(path);
    const host::PicturePixels ours = host::DecodePictureFile(path);
    const std::string qtSays = Describe(qt.status, qt.width, qt.height, qt.rgb);
    const std::string weSay = Describe(ours.status, ours.width, ours.height, ours.rgb);
    if (kQtBreaksTheRule.count(picture.name) != 0) {
      EXPECT_NE(weSay, qtSays) << "Qt keeps the rule here after all: take the picture off the list";
    } else if (std::find(std::begin(kQtLeavesUnsetPixelsUndefined), std::end(kQtLeavesUnsetPixelsUndefined),
                         picture.name) != std::end(kQtLeavesUnsetPixelsUndefined)) {
      ASSERT_EQ(Describe(ours.status, ours.width, ours.height, {}), Describe(qt.status, qt.width, qt.height, {}));
      int set = 0;
      for (std::size_t i = 0; i < ours.rgb.size(); ++i) {
        if (ours.rgb[i] == host::kButtonFaceRgb) continue;
        EXPECT_EQ(ours.rgb[i], qt.rgb[i]) << "pixel " << i;
        ++set;
      }
      EXPECT_GT(set, 0);
    } else {
      EXPECT_EQ(weSay, qtSays) << "status, size and pixels (0xRRGGBB): ours, then Qt's";
    }
  }
}

}  // namespace
}  // namespace wisplet::x11test
