// The uploads of pictures' pixels: through shared memory where the server offers it, in
// PutImage requests where it does not. Either way every row lands where it belongs, over more
// bands than the shared memory holds at once, again after it has been given back, and after
// it has grown for a larger picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/x11/x11_image_upload.h"
#include "test_display.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using platform::x11::ImageUpload;
using testsupport::VirtualDisplay;

std::uint32_t Colour(int x, int y, int picture) {
  return static_cast<std::uint32_t>(((x * 7 + picture * 40) & 0xff) << 16 | ((y * 5) & 0xff) << 8 |
                                    ((x ^ y) & 0xff));
}

// A server with MIT-SHM or without (the parameter) and a connection to it.
class ImageUploadTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(display_.Ok());
    c_ = xcb_connect(display_.Name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(c_), 0);
    screen_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    ASSERT_EQ(screen_->root_depth, 24);
  }
  void TearDown() override { xcb_disconnect(c_); }

  // Every pixel of each pixmap (width x height) as Colour says, read back by another connection
  // once this one's requests are carried out.
  void ExpectPictures(const std::vector<xcb_pixmap_t>& pixmaps, const std::vector<int>& widths,
                      const std::vector<int>& heights) {
    std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
    const Probe probe(display_.Name().c_str());
    for (std::size_t picture = 0; picture < pixmaps.size(); ++picture) {
      SCOPED_TRACE("picture " + std::to_string(picture));
      const int width = widths[picture], height = heights[picture];
      const std::vector<std::uint32_t> held = probe.Image(pixmaps[picture], 0, 0, width, height);
      ASSERT_EQ(held.size(), static_cast<std::size_t>(width) * height);
      int wrong = 0;
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
          wrong += (held[static_cast<std::size_t>(y) * width + x] & 0xFFFFFF) !=
                   Colour(x, y, static_cast<int>(picture));
      EXPECT_EQ(wrong, 0);
    }
  }

  const bool offered_ = GetParam();
  const VirtualDisplay display_{64, 64, VirtualDisplay::Root::Default,
                                offered_ ? std::vector<std::string>{}
                                         : std::vector<std::string>{"-extension", "MIT-SHM"}};
  xcb_connection_t* c_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
};

TEST_P(ImageUploadTest, EveryRowLandsWhereItBelongs) {
  const bool offered = offered_;
  xcb_connection_t* c = c_;
  const xcb_screen_t* screen = screen_;
  // 1,200 bytes a row, 840 KB a picture: many bands, each half of the shared memory filled and
  // written again several times over.
  const int width = 300, height = 700;
  const std::size_t bytesPerRow = static_cast<std::size_t>(width) * 4;
  std::vector<xcb_pixmap_t> pixmaps;
  {
    // Requests smaller than the server takes, so that PutImage bands end inside the picture too.
    ImageUpload upload(c, 100 * 1024);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    for (int picture = 0; picture < 4; ++picture) {
      const xcb_pixmap_t pixmap = xcb_generate_id(c);
      xcb_create_pixmap(c, 24, pixmap, screen->root, width, height);
      if (picture == 0) xcb_create_gc(c, gc, pixmap, 0, nullptr);
      pixmaps.push_back(pixmap);
      const int band = upload.BandRows(bytesPerRow, height);
      ASSERT_LT(band, height) << "one band would hold the whole picture";
      for (int y = 0; y < height; y += band) {
        const int rows = std::min(band, height - y);
        std::vector<std::uint32_t> words(static_cast<std::size_t>(width) * rows);
        for (int r = 0; r < rows; ++r)
          for (int x = 0; x < width; ++x) words[static_cast<std::size_t>(r) * width + x] = Colour(x, y + r, picture);
        // Rows written into the room, and rows laid out elsewhere, by turns.
        if (picture % 2 == 0) {
          std::memcpy(upload.Room(bytesPerRow, rows), words.data(), words.size() * 4);
          upload.Put(pixmap, gc, 24, width, 0, y);
        } else {
          upload.PutRows(pixmap, gc, 24, width, rows, bytesPerRow, 0, y,
                         reinterpret_cast<const std::uint8_t*>(words.data()));
        }
      }
      EXPECT_EQ(upload.Shared(), offered);
      // Between two bursts nothing is kept; the next one takes new memory.
      if (picture == 1) upload.Release();
    }
    xcb_free_gc(c, gc);
  }
  ExpectPictures(pixmaps, std::vector<int>(4, width), std::vector<int>(4, height));
}

TEST_P(ImageUploadTest, APictureLargerThanTheFirstGoesUpInOneBand) {
  // A small picture opens the burst (a handle drawn at scale 4), then a folder's frames follow:
  // each frame still goes up whole, not in bands that each wait for the server to read the one
  // before.
  const bool offered = offered_;
  xcb_connection_t* c = c_;
  const std::size_t maxRequestBytes = std::size_t{xcb_get_maximum_request_length(c)} * 4;
  const std::vector<int> sides = {64, 256, 256, 128};
  std::vector<xcb_pixmap_t> pixmaps;
  {
    ImageUpload upload(c, maxRequestBytes);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    for (std::size_t picture = 0; picture < sides.size(); ++picture) {
      const int side = sides[picture];
      const std::size_t bytesPerRow = static_cast<std::size_t>(side) * 4;
      const xcb_pixmap_t pixmap = xcb_generate_id(c);
      xcb_create_pixmap(c, 24, pixmap, screen_->root, side, side);
      if (picture == 0) xcb_create_gc(c, gc, pixmap, 0, nullptr);
      pixmaps.push_back(pixmap);
      const int band = upload.BandRows(bytesPerRow, side);
      if (offered) {
        EXPECT_GE(band, side) << "picture " << picture;
      }
      for (int y = 0; y < side; y += band) {
        const int rows = std::min(band, side - y);
        auto* words = reinterpret_cast<std::uint32_t*>(upload.Room(bytesPerRow, rows));
        for (int r = 0; r < rows; ++r)
          for (int x = 0; x < side; ++x)
            words[static_cast<std::size_t>(r) * side + x] = Colour(x, y + r, static_cast<int>(picture));
        upload.Put(pixmap, gc, 24, side, 0, y);
      }
      EXPECT_EQ(upload.Shared(), offered);
    }
    xcb_free_gc(c, gc);
  }
  ExpectPictures(pixmaps, sides, sides);
}

INSTANTIATE_TEST_SUITE_P(Servers, ImageUploadTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "WithSharedMemory" : "WithoutSharedMemory";
                         });

}  // namespace
}  // namespace wisplet::x11test
