// The backend's pictures on the table of test pictures: what the program is handed (status,
// size, pixels as COLORREF) is what the Linux decoder (GdkPixbuf's loaders) gives, for each.
// What the decoder gives is checked in tests/picture_decoder_posix_test.cpp; the Windows
// build (WIC) gives the same, as scripts/wine-compare-pictures.sh shows.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "platform/host/picture_decoder_posix.h"
#include "platform/x11/x11_picture.h"
#include "tests/pictures/test_pictures.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

std::string Describe(platform::DecodeStatus status, int width, int height,
                     const std::vector<std::uint32_t>& rgb) {
  return testpictures::DescribeDecoding(static_cast<int>(status), width, height, rgb);
}

TEST(PixbufDecoder, TheBackendHandsOnTheDecodersPicturesForEveryTestPicture) {
  TempFolder folder;
  for (const auto& picture : testpictures::TestPictureTable()) {
    SCOPED_TRACE(picture.name);
    const std::string path = folder.Write(picture.name, picture.bytes);
    const platform::DecodedPicture handed = platform::x11::DecodePictureFile(path, nullptr);
    const host::PicturePixels decoded = host::DecodePictureFile(path);
    std::vector<std::uint32_t> handedRgb;  // from 0x00BBGGRR
    for (std::uint32_t c : handed.pixels)
      handedRgb.push_back((c & 0xff) << 16 | (c & 0xff00) | (c >> 16 & 0xff));
    EXPECT_EQ(Describe(handed.status, handed.width, handed.height, handedRgb),
              Describe(decoded.status, decoded.width, decoded.height, decoded.rgb))
        << "status, size and pixels (0xRRGGBB): handed on, then decoded";
  }
}

}  // namespace
}  // namespace wisplet::x11test
