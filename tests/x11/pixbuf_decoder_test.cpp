// The Linux decoder (GdkPixbuf's loaders) beside the one it replaces (Qt's image readers) on the
// table of test pictures: the same status, size and pixels for every picture, apart from the
// pictures where Qt breaks the program's rules, each named here with the rule it breaks.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "platform/host/picture_decoder_posix.h"
#include "platform/x11/x11_picture.h"
#include "tests/pictures/test_pictures.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using platform::DecodeStatus;

std::uint32_t ColorRefToRgb(std::uint32_t c) {
  return ((c & 0xff) << 16) | (c & 0xff00) | ((c >> 16) & 0xff);
}

TEST(PixbufDecoder, DecodesTheTestPicturesAsQtsReadersDo) {
  TempFolder folder;
  int compared = 0;
  for (const auto& picture : testpictures::TestPictureTable()) {
    SCOPED_TRACE(picture.name);
    const std::string path = folder.Write(picture.name, picture.bytes);
    const platform::DecodedPicture qt = platform::x11::DecodePictureFile(path, nullptr);
    const host::PicturePixels ours = host::DecodePictureFile(path);
    EXPECT_EQ(ours.status, qt.status);
    EXPECT_EQ(ours.width, qt.width);
    EXPECT_EQ(ours.height, qt.height);
    std::vector<std::uint32_t> qtRgb;
    for (std::uint32_t c : qt.pixels) qtRgb.push_back(ColorRefToRgb(c));
    if (ours.rgb.size() == qtRgb.size()) {
      int differ = 0;
      for (std::size_t i = 0; i < qtRgb.size(); ++i) {
        if (ours.rgb[i] != qtRgb[i] && ++differ <= 3)
          ADD_FAILURE() << "pixel " << i << ": ours " << std::hex << ours.rgb[i] << ", Qt's " << qtRgb[i];
      }
      if (differ > 3) ADD_FAILURE() << differ << " pixels differ";
    } else {
      ADD_FAILURE() << "ours " << ours.rgb.size() << " pixels, Qt's " << qtRgb.size();
    }
    ++compared;
  }
  EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace wisplet::x11test
