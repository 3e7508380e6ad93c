// Reading region record bytes back into rectangles, with the validation of ExtCreateRegion
// that every backend applies before it shapes a window.
#include "platform/region_data.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wisplet::platform {
namespace {

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutRect(std::vector<std::uint8_t>& out, const RegionRectPx& r) {
  PutU32(out, static_cast<std::uint32_t>(r.left));
  PutU32(out, static_cast<std::uint32_t>(r.top));
  PutU32(out, static_cast<std::uint32_t>(r.right));
  PutU32(out, static_cast<std::uint32_t>(r.bottom));
}

// A record with the given header fields and rectangles, padded with zero slots to `slots`.
std::vector<std::uint8_t> Record(std::uint32_t dwSize, std::uint32_t iType, std::uint32_t nCount,
                                 const std::vector<RegionRectPx>& rects, std::size_t slots = 0) {
  std::vector<std::uint8_t> out;
  PutU32(out, dwSize);
  PutU32(out, iType);
  PutU32(out, nCount);
  PutU32(out, 16 * nCount);
  PutRect(out, {0, 0, 0, 0});
  for (const RegionRectPx& r : rects) PutRect(out, r);
  for (std::size_t i = rects.size(); i < slots; ++i) PutRect(out, {0, 0, 0, 0});
  return out;
}

std::uint32_t Size(const std::vector<std::uint8_t>& bytes) {
  return static_cast<std::uint32_t>(bytes.size());
}

TEST(ParseRegionDataTest, ReadsTheRectanglesOfAValidRecord) {
  const std::vector<RegionRectPx> rects = {
      {1, 1, 15, 2}, {0, 2, 16, 14}, {-3, 14, 0x7FFFFFFF, 15}};
  const auto bytes = Record(32, 1, 3, rects, 8);
  const auto parsed = ParseRegionData(bytes.data(), 32 + 3 * 16);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, rects);
  // A byte count covering the unused slots as well reads no more than nCount rectangles.
  EXPECT_EQ(ParseRegionData(bytes.data(), Size(bytes)), parsed);
}

TEST(ParseRegionDataTest, EmptyRecordIsTheEmptyRegion) {
  const auto bytes = Record(32, 1, 0, {});
  const auto parsed = ParseRegionData(bytes.data(), 32);
  ASSERT_TRUE(parsed.has_value());
  EXPECT_TRUE(parsed->empty());
}

struct InvalidCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint32_t byteCount;
};

class InvalidRecordTest : public ::testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidRecordTest, IsNoRegionData) {
  const InvalidCase& c = GetParam();
  EXPECT_EQ(ParseRegionData(c.bytes.data(), c.byteCount), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(
    Records, InvalidRecordTest,
    ::testing::Values(
        InvalidCase{"ZeroRecord", std::vector<std::uint8_t>(160, 0), 160},
        InvalidCase{"HeaderSizeTooSmall", Record(28, 1, 1, {{0, 0, 1, 1}}), 48},
        InvalidCase{"HeaderSizeTooLarge", Record(36, 1, 1, {{0, 0, 1, 1}}), 48},
        InvalidCase{"WrongType", Record(32, 2, 1, {{0, 0, 1, 1}}), 48},
        InvalidCase{"TypeZero", Record(32, 0, 0, {}), 32},
        InvalidCase{"CountOneMoreThanTheBytesHold", Record(32, 1, 3, {{0, 0, 1, 1}}, 3),
                    32 + 2 * 16},
        InvalidCase{"CountButNoRoomForRectangles", Record(32, 1, 1, {}), 32},
        // 32 + 16 * 0x10000000 wraps to 32 in 32-bit arithmetic.
        InvalidCase{"CountThatWrapsAround", Record(32, 1, 0x10000000u, {}), 32},
        InvalidCase{"CountOfAllOnes", Record(32, 1, 0xFFFFFFFFu, {}, 2), 64},
        InvalidCase{"ByteCountShorterThanTheHeader", Record(32, 1, 0, {}), 31},
        InvalidCase{"NoBytes", Record(32, 1, 0, {}), 0}),
    [](const ::testing::TestParamInfo<InvalidCase>& info) { return std::string(info.param.name); });

TEST(ParseRegionDataTest, NullDataIsNoRegionData) {
  EXPECT_EQ(ParseRegionData(nullptr, 160), std::nullopt);
}

// Empty and inverted rectangles cover no pixel and are skipped, as the window system does; the
// record itself stays valid.
TEST(ParseRegionDataTest, SkipsRectanglesThatCoverNoPixel) {
  const std::vector<RegionRectPx> rects = {
      {2, 2, 2, 5},  // no width
      {0, 0, 4, 1},
      {3, 7, 9, 7},  // no height
      {5, 1, 4, 2},  // inverted horizontally
      {1, 4, 2, 3},  // inverted vertically
      {6, 2, 8, 3}};
  const auto bytes = Record(32, 1, 6, rects);
  const auto parsed = ParseRegionData(bytes.data(), Size(bytes));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(*parsed, (std::vector<RegionRectPx>{{0, 0, 4, 1}, {6, 2, 8, 3}}));
}

// The size field of the rectangles is not consulted: nCount and the byte count decide.
TEST(ParseRegionDataTest, RectangleSizeFieldIsNotConsulted) {
  auto bytes = Record(32, 1, 1, {{0, 0, 3, 3}});
  bytes[12] = 0xFF;  // nRgnSize
  const auto parsed = ParseRegionData(bytes.data(), Size(bytes));
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->size(), 1u);
}

}  // namespace
}  // namespace wisplet::platform
