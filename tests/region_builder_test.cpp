// The frame scan and the region records it fills: small pictures made here, records compared
// byte for byte with what the window system's region-data query gives.
#include "frames/region_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "frames/region_record.h"

namespace wisplet {
namespace {

constexpr std::uint32_t K = 0x00F0F0F0;  // key colour of the fixtures
constexpr std::uint32_t C = 0x000000FF;  // a shape colour
constexpr std::uint32_t D = 0x00F0F0F1;  // differs from the key in one bit only

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

// Rows drawn as text: '.' is the key colour, '#' and 'x' two shape colours, 'd' a colour one
// bit away from the key. Pixel (0, 0) gives the key, so rows should start with '.'.
Picture Draw(const std::vector<std::string>& rows) {
  Picture p;
  p.height = static_cast<int>(rows.size());
  p.width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
  for (const std::string& row : rows) {
    for (char c : row) p.pixels.push_back(c == '.' ? K : c == 'x' ? 0x00123456 : c == 'd' ? D : C);
  }
  return p;
}

FrameScanResult Scan(const Picture& p, int maxRects = kFrameRegionSlots) {
  return ScanFrame(p.pixels.data(), p.width, p.height, maxRects, {});
}

void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutRect(std::vector<std::uint8_t>& out, const RegionRect& r) {
  PutU32(out, static_cast<std::uint32_t>(r.left));
  PutU32(out, static_cast<std::uint32_t>(r.top));
  PutU32(out, static_cast<std::uint32_t>(r.right));
  PutU32(out, static_cast<std::uint32_t>(r.bottom));
}

// The bytes GetRegionData writes: header then nCount rectangles, all little-endian.
std::vector<std::uint8_t> ExpectedBytes(const std::vector<RegionRect>& rects, RegionRect bound) {
  std::vector<std::uint8_t> out;
  PutU32(out, 32);
  PutU32(out, 1);
  PutU32(out, static_cast<std::uint32_t>(rects.size()));
  PutU32(out, static_cast<std::uint32_t>(16 * rects.size()));
  PutRect(out, bound);
  for (const RegionRect& r : rects) PutRect(out, r);
  return out;
}

struct ShapeCase {
  const char* name;
  std::vector<std::string> rows;
  std::vector<RegionRect> rects;  // the canonical rectangles
  RegionRect bound;
};

class ShapeRecordTest : public ::testing::TestWithParam<ShapeCase> {};

// Each picture's record, written into a control-sized record pre-filled with a marker so that
// untouched slots show up, must match the expected bytes exactly.
TEST_P(ShapeRecordTest, RecordMatchesRegionDataByteForByte) {
  const ShapeCase& c = GetParam();
  const Picture p = Draw(c.rows);
  const FrameScanResult scan = Scan(p);
  EXPECT_FALSE(scan.overflow);
  EXPECT_EQ(scan.count, static_cast<std::int64_t>(c.rects.size()));

  ControlRegionRecord record;
  record.bytes.fill(0xAB);
  ASSERT_TRUE(WriteRegionRecord(scan, record));
  const std::vector<std::uint8_t> expected = ExpectedBytes(c.rects, c.bound);
  ASSERT_LE(expected.size(), record.bytes.size());
  const std::vector<std::uint8_t> written(record.bytes.begin(),
                                          record.bytes.begin() + expected.size());
  EXPECT_EQ(written, expected);
  for (std::size_t i = expected.size(); i < record.bytes.size(); ++i) {
    ASSERT_EQ(record.bytes[i], 0xAB) << "slot byte " << i << " beyond nCount was changed";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, ShapeRecordTest,
    ::testing::Values(
        ShapeCase{"SinglePixel", {"....", "..#.", "...."}, {{2, 1, 3, 2}}, {2, 1, 3, 2}},
        ShapeCase{"SinglePixelOneBitFromKey", {"...", "...", ".d."}, {{1, 2, 2, 3}}, {1, 2, 2, 3}},
        ShapeCase{"TwoIdenticalRowsShareOneRectangle",
                  {".....", ".##..", ".##..", "....."},
                  {{1, 1, 3, 3}},
                  {1, 1, 3, 3}},
        // Colour does not matter, only key or not: these rows still form one band.
        ShapeCase{"IdenticalRunsOfDifferentColours",
                  {"......", ".#x.#.", ".x#.x."},
                  {{1, 1, 3, 3}, {4, 1, 5, 3}},
                  {1, 1, 5, 3}},
        ShapeCase{"LastPixelOfRowEndsAtRightEdge",
                  {".....", "...##", "....#"},
                  {{3, 1, 5, 2}, {4, 2, 5, 3}},
                  {3, 1, 5, 3}},
        ShapeCase{"RunsTouchingBothEdges", {"..", "##", "##"}, {{0, 1, 2, 3}}, {0, 1, 2, 3}},
        ShapeCase{"PixelZeroZeroIsNeverShape", {".###", "####"},
                  {{1, 0, 4, 1}, {0, 1, 4, 2}}, {0, 0, 4, 2}},
        ShapeCase{"KeyOnlyRowKeepsIdenticalRowsApart",
                  {"....", ".##.", "....", ".##."},
                  {{1, 1, 3, 2}, {1, 3, 3, 4}},
                  {1, 1, 3, 4}},
        ShapeCase{"BandOfSeveralRectanglesLeftToRight",
                  {".......", ".#.##.#", ".#.##.#", "..###.."},
                  {{1, 1, 2, 3}, {3, 1, 5, 3}, {6, 1, 7, 3}, {2, 3, 5, 4}},
                  {1, 1, 7, 4}},
        // Rows come back to an earlier band's runs: a new band, never merged with the old one.
        ShapeCase{"ReturningRunsStartANewBand",
                  {"....", ".#..", ".##.", ".#.."},
                  {{1, 1, 2, 2}, {1, 2, 3, 3}, {1, 3, 2, 4}},
                  {1, 1, 3, 4}},
        ShapeCase{"BoundSpansEveryBand",
                  {"......", "....#.", ".#....", "......"},
                  {{4, 1, 5, 2}, {1, 2, 2, 3}},
                  {1, 1, 5, 3}}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) { return std::string(info.param.name); });

struct WideRowCase {
  int width;
  std::vector<std::pair<int, int>> runs;  // columns [first, end) of row 1
};

// Rows wider than a few pixels are compared many pixels at a time: runs that start, end or
// cross at multiples of 16 and 64 columns, and at the row's end, must come out exact.
TEST(ScanFrameTest, RunsOfWideRowsAreExactAtEveryColumn) {
  const std::vector<WideRowCase> cases = {
      {64, {{0, 64}}},
      {65, {{0, 63}, {64, 65}}},
      {128, {{1, 63}, {64, 128}}},
      {130, {{1, 16}, {17, 18}, {60, 70}, {127, 130}}},
      {200, {{15, 17}, {31, 33}, {100, 101}, {150, 199}}},
      {257, {{255, 256}}},
  };
  for (const WideRowCase& c : cases) {
    Picture p;
    p.width = c.width;
    p.height = 3;
    p.pixels.assign(static_cast<std::size_t>(c.width) * 3, K);
    std::vector<RegionRect> expected;
    for (std::size_t i = 0; i < c.runs.size(); ++i) {
      const auto [first, end] = c.runs[i];
      for (int x = first; x < end; ++x) {
        p.pixels[static_cast<std::size_t>(c.width) + x] = i % 2 ? D : C;
      }
      expected.push_back({first, 1, end, 2});
    }
    const FrameScanResult scan = Scan(p);
    EXPECT_EQ(scan.rects, expected) << "width " << c.width;
    EXPECT_EQ(scan.count, static_cast<std::int64_t>(expected.size()));
  }
}

// Rows equal in all but one pixel far to the right stay separate bands.
TEST(ScanFrameTest, RowsDifferingInOneFarPixelAreSeparateBands) {
  Picture p;
  p.width = 150;
  p.height = 3;
  p.pixels.assign(150 * 3, K);
  for (int y = 1; y < 3; ++y) {
    for (int x = 10; x < 140; ++x) p.pixels[static_cast<std::size_t>(y) * 150 + x] = C;
  }
  p.pixels[2 * 150 + 139] = K;
  const FrameScanResult scan = Scan(p);
  EXPECT_EQ(scan.rects, (std::vector<RegionRect>{{10, 1, 140, 2}, {10, 2, 139, 3}}));
}

TEST(ScanFrameTest, AllKeyPictureGivesTheEmptyRecord) {
  const Picture p = Draw({"...", "...", "..."});
  const FrameScanResult scan = Scan(p);
  EXPECT_EQ(scan.count, 0);
  EXPECT_TRUE(scan.rects.empty());
  EXPECT_FALSE(scan.overflow);

  FrameRegionRecord record;
  record.bytes.fill(0xCD);
  ASSERT_TRUE(WriteRegionRecord(scan, record));
  const std::vector<std::uint8_t> expected = ExpectedBytes({}, {0, 0, 0, 0});
  EXPECT_EQ(std::vector<std::uint8_t>(record.bytes.begin(), record.bytes.begin() + 32), expected);
  EXPECT_EQ(record.bytes[32], 0xCD);
}

TEST(ScanFrameTest, PictureWithoutPixelsHasTheEmptyShapeAndIsNotScanned) {
  int yields = 0;
  const std::function<void()> yieldRow = [&yields] { ++yields; };
  const std::uint32_t pixel = C;
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{0, 3}, {3, 0}, {-1, 2}, {2, -1}}) {
    const FrameScanResult scan = ScanFrame(&pixel, w, h, kFrameRegionSlots, yieldRow);
    EXPECT_EQ(scan.count, 0) << w << " x " << h;
    EXPECT_TRUE(scan.rects.empty());
  }
  EXPECT_EQ(ScanFrame(nullptr, 4, 4, kFrameRegionSlots, yieldRow).count, 0);
  EXPECT_EQ(yields, 0);
}

// The yield comes before each row's first pixel is read: a callback that changes the picture
// (as a handler running inside the yield could not, but a test can) shows which rows were
// already read when it ran.
TEST(ScanFrameTest, YieldsOnceBeforeEachRow) {
  Picture p = Draw({"....", "....", "....", "...."});
  int yields = 0;
  const std::function<void()> yieldRow = [&] {
    // Paint pixel (1, y) of the row about to be read: it must show up in the shape.
    if (yields > 0) p.pixels[static_cast<std::size_t>(yields) * 4 + 1] = C;
    ++yields;
  };
  const FrameScanResult scan = ScanFrame(p.pixels.data(), 4, 4, kFrameRegionSlots, yieldRow);
  EXPECT_EQ(yields, 4);
  ASSERT_EQ(scan.rects.size(), 1u);
  EXPECT_EQ(scan.rects[0], (RegionRect{1, 1, 2, 4}));
}

// One row of n runs: key at even columns, shape at odd ones.
Picture Comb(int runs, int height) {
  Picture p;
  p.width = 2 * runs + 1;
  p.height = height;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < p.width; ++x) p.pixels.push_back(x % 2 == 1 ? C : K);
  }
  return p;
}

TEST(ScanFrameTest, ShapeOfExactlyTheLimitFitsAFrameRecord) {
  const Picture p = Comb(kFrameRegionSlots, 1);
  const FrameScanResult scan = Scan(p);
  EXPECT_FALSE(scan.overflow);
  EXPECT_EQ(scan.count, 2049);
  auto record = std::make_unique<FrameRegionRecord>();
  ASSERT_TRUE(WriteRegionRecord(scan, *record));
  EXPECT_EQ(record->NCount(), 2049u);
  EXPECT_EQ(record->NRgnSize(), 2049u * 16);
  EXPECT_EQ(record->DwSize() + record->NRgnSize(), 32816u);
  EXPECT_EQ(record->Rect(2048), (RegionRect{4097, 0, 4098, 1}));
  EXPECT_EQ(record->RcBound(), (RegionRect{1, 0, 4098, 1}));
}

TEST(ScanFrameTest, ShapeBeyondTheLimitOverflowsAndLeavesTheRecordAlone) {
  const Picture p = Comb(kFrameRegionSlots + 1, 1);
  const FrameScanResult scan = Scan(p);
  EXPECT_TRUE(scan.overflow);
  EXPECT_EQ(scan.count, 2050);
  EXPECT_EQ(scan.rects.size(), 2049u);  // storage stops at the limit

  auto record = std::make_unique<FrameRegionRecord>();
  record->bytes.fill(0x5A);
  const auto before = record->bytes;
  EXPECT_FALSE(WriteRegionRecord(scan, *record));
  EXPECT_EQ(record->bytes, before);
}

// The limit counts the banded rectangles: two identical rows of 2,049 runs (4,098 runs in the
// scan) are still 2,049 rectangles.
TEST(ScanFrameTest, LimitCountsRectanglesNotRuns) {
  const FrameScanResult scan = Scan(Comb(kFrameRegionSlots, 2));
  EXPECT_FALSE(scan.overflow);
  EXPECT_EQ(scan.count, 2049);
  EXPECT_EQ(scan.rects.back(), (RegionRect{4097, 0, 4098, 2}));
}

TEST(ScanFrameTest, CountGoesOnPastTheLimit) {
  // Four bands of 3 rectangles each, alternating so no two bands merge, with a limit of 5.
  const Picture p = Draw({".#.#.#.", "#.#.#.#", ".#.#.#.", "#.#.#.#"});
  const FrameScanResult scan = Scan(p, 5);
  EXPECT_TRUE(scan.overflow);
  EXPECT_EQ(scan.count, 14);  // 3 + 4 + 3 + 4
  ASSERT_EQ(scan.rects.size(), 5u);
  EXPECT_EQ(scan.rects[4], (RegionRect{2, 1, 3, 2}));
  EXPECT_EQ(scan.bound, (RegionRect{0, 0, 7, 4}));
  // A record with room for all 14 still refuses a scan that was cut short.
  RegionRecord<16> record;
  EXPECT_FALSE(WriteRegionRecord(scan, record));
}

TEST(ScanFrameTest, ShapeLargerThanTheRecordIsRefusedEvenWithinTheScanLimit) {
  const FrameScanResult scan = Scan(Comb(9, 1));
  EXPECT_FALSE(scan.overflow);
  ControlRegionRecord record;  // room for 8
  EXPECT_FALSE(WriteRegionRecord(scan, record));
  EXPECT_EQ(record.DwSize(), 0u);
}

TEST(RegionRecordTest, SizesAreThoseOfTheWindowSystemLayout) {
  EXPECT_EQ(sizeof(FrameRegionRecord), 32816u);
  EXPECT_EQ(sizeof(ControlRegionRecord), 160u);
  EXPECT_EQ(FrameRegionRecord::kByteSize, 32816u);
  EXPECT_EQ(ControlRegionRecord::kByteSize, 160u);
}

TEST(RegionRecordTest, FieldsAreLittleEndianAtTheirOffsets) {
  ControlRegionRecord record;
  record.SetHeader(0x04030201u, 0x08070605u, 7, 112, {-2, 0x11223344, 15, 16});
  record.SetRect(7, {1, -1, 0x7FFFFFFF, static_cast<std::int32_t>(0x80000000u)});
  const std::uint8_t header[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                 7,    0,    0,    0,    112,  0,    0,    0,
                                 0xFE, 0xFF, 0xFF, 0xFF, 0x44, 0x33, 0x22, 0x11,
                                 15,   0,    0,    0,    16,   0,    0,    0};
  EXPECT_EQ(std::vector<std::uint8_t>(record.bytes.begin(), record.bytes.begin() + 32),
            std::vector<std::uint8_t>(std::begin(header), std::end(header)));
  const std::uint8_t lastSlot[] = {1,    0,    0,    0,    0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFF, 0x7F, 0,    0,    0,    0x80};
  EXPECT_EQ(std::vector<std::uint8_t>(record.bytes.begin() + 144, record.bytes.end()),
            std::vector<std::uint8_t>(std::begin(lastSlot), std::end(lastSlot)));
  EXPECT_EQ(record.DwSize(), 0x04030201u);
  EXPECT_EQ(record.IType(), 0x08070605u);
  EXPECT_EQ(record.NCount(), 7u);
  EXPECT_EQ(record.NRgnSize(), 112u);
  EXPECT_EQ(record.RcBound(), (RegionRect{-2, 0x11223344, 15, 16}));
  EXPECT_EQ(record.Rect(7).bottom, static_cast<std::int32_t>(0x80000000u));
}

TEST(RegionRecordTest, SlotsOutsideTheRecordAreNeitherReadNorWritten) {
  ControlRegionRecord record;
  record.bytes.fill(0x77);
  const auto before = record.bytes;
  record.SetRect(8, {1, 2, 3, 4});
  record.SetRect(-1, {1, 2, 3, 4});
  EXPECT_EQ(record.bytes, before);
  EXPECT_EQ(record.Rect(8), RegionRect{});
  EXPECT_EQ(record.Rect(-1), RegionRect{});
}

TEST(RegionRecordTest, ByteCountForTheRegionBuilderStaysWithinTheRecord) {
  ControlRegionRecord record;
  EXPECT_EQ(record.RegionDataByteCount(), 0u);  // the zero record
  record.SetHeader(32, 1, 7, 112, {});
  EXPECT_EQ(record.RegionDataByteCount(), 144u);
  record.SetHeader(32, 1, 9, 144, {});  // a header claiming more than the record holds
  EXPECT_EQ(record.RegionDataByteCount(), 160u);
  record.SetHeader(0xFFFFFFFFu, 1, 0, 0xFFFFFFFFu, {});
  EXPECT_EQ(record.RegionDataByteCount(), 160u);
}

}  // namespace
}  // namespace wisplet
