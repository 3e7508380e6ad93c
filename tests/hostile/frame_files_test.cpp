// Character folders holding files that are no usable frame: each is skipped, so a good frame
// beside it is the character, and a folder of only such files ends the start-up, as a folder
// chosen from the menu does, with the message that the folder holds no frame. The program's
// memory stays small whatever the headers claim, and a folder of 500 frames shows the first 51.
#include <sys/wait.h>

#include <set>
#include <thread>

#include "e2e_characters.h"
#include "hostile_files.h"
#include "hostile_fixture.h"

namespace wisplet::hostile {
namespace {

// Far below any picture a lying header asks for (30,000 x 30,000 pixels are 2.7 GB), far
// above what the program needs for a few small frames.
constexpr std::int64_t kSmallProgramKb = 120 * 1024;

// The good frame: 20 x 28, a size no hostile file could give the window.
FramePicture GoodFrame() {
  FramePicture p;
  p.width = 20;
  p.height = 28;
  p.parts = {{{3, 3, 14, 22}, 0x20A040}, {{0, 12, 20, 4}, 0x20A040}};
  return p;
}

struct HostileFile {
  const char* name;      // of the case
  const char* fileName;  // sorts before the good frame's "z.bmp", so it would be frame 0
  std::string bytes;
  bool directory = false;  // a folder of that name, with a good frame inside it
};

void PrintTo(const HostileFile& c, std::ostream* os) { *os << c.name; }

std::vector<HostileFile> HostileFiles() {
  return {
      {"bmp_claiming_30000_by_30000", "a.bmp", BmpHeaderOnly(30000, 30000)},
      {"bmp_claiming_30000_rows_top_down", "a.bmp", BmpHeaderOnly(30000, -30000)},
      {"bmp_of_no_columns", "a.bmp", BmpHeaderOnly(0, 16)},
      {"gif_of_1_by_65535", "a.gif", PlainGif(1, 65535)},
      {"gif_without_image", "a.gif", GifWithoutImage(20, 20)},
      {"icon_without_image", "a.ico", IconWithoutImage()},
      {"icon_pointing_past_its_end", "a.ico", IconPointingPastItsEnd()},
      {"zero_byte_gif", "a.gif", ""},
      {"text_named_gif", "a.gif", "GIF? no, a note about the character\r\n"},
      {"folder_named_bmp", "a.bmp", "", true},
  };
}

class HostileFrameTest : public HostileTest, public ::testing::WithParamInterface<HostileFile> {
 protected:
  void AddHostile(const std::string& folder) {
    const HostileFile& c = GetParam();
    if (c.directory) {
      // Its content is no frame of the character folder either: the list is not recursive.
      const std::vector<std::uint8_t> inner = e2e::Encode(PictureFormat::Bmp, GoodFrame());
      Folder().WriteFile(folder + "/" + c.fileName + "/inner.bmp",
                         std::string(inner.begin(), inner.end()));
    } else {
      Folder().WriteFile(folder + "/" + c.fileName, c.bytes);
    }
  }
};

TEST_P(HostileFrameTest, IsSkippedBesideAGoodFrame) {
  AddHostile("Bird");
  Folder().AddCharacter("Bird", {{"z.bmp", PictureFormat::Bmp, GoodFrame()}});
  StartProgram();
  const std::vector<TopWindow> characters = SettledCharacters(1, 20, 28);
  ASSERT_EQ(characters.size(), 1u) << "the good frame is not the one character shown";
  // One frame only: two animation steps (250 ms each) later the shape is still the good one.
  const auto changes = ShapeChanges(characters[0].id, 20, 28, milliseconds(700));
  ASSERT_FALSE(changes.empty());
  EXPECT_EQ(changes.size(), 1u) << "the shape changed: the hostile file became a frame";
  EXPECT_EQ(changes[0].second, GoodFrame().Shape()) << "seen:" << changes[0].second.Drawing();
  EXPECT_TRUE(OtherWindows(20, 28).empty()) << "a message or another window was shown";
  EXPECT_TRUE(ProgramRunning());
  const std::int64_t peak = PeakMemoryKb();
  RecordProperty("peak_kb", std::to_string(peak));
  EXPECT_GT(peak, 0);
  EXPECT_LT(peak, kSmallProgramKb) << "the program held " << peak / 1024 << " MB";
}

TEST_P(HostileFrameTest, AloneEndsTheStartUpWithTheMessageAndTheFailureStatus) {
  AddHostile("Bird");
  StartProgram();
  ASSERT_TRUE(WaitUntil([&] { return !OtherWindows(0, 0).empty(); }, Launch().StartLimit()))
      << "no message window appeared";
  Xdotool({"key", "Return"});
  const std::optional<Ending> ending = WaitEnding(Launch().Patience(milliseconds(5000)));
  ASSERT_TRUE(ending.has_value()) << "OK did not end the program";
  RecordProperty("peak_kb", std::to_string(ending->peakKb));
  EXPECT_TRUE(WIFEXITED(ending->status) && WEXITSTATUS(ending->status) == 1)
      << "wait status " << ending->status;
  EXPECT_LT(ending->peakKb, kSmallProgramKb) << "the program held " << ending->peakKb / 1024 << " MB";
  // It had chosen the folder, and spawned nothing from it.
  EXPECT_EQ(e2e::SettingValue(Folder().ReadFile("WISPLET.ini").value_or(""), "Setting", "Folder"),
            "Bird");
  EXPECT_FALSE(Folder().ReadFile("Bird/WISPLET.ini").has_value());
}

INSTANTIATE_TEST_SUITE_P(Files, HostileFrameTest, ::testing::ValuesIn(HostileFiles()),
                         [](const ::testing::TestParamInfo<HostileFile>& info) {
                           return std::string(info.param.name);
                         });

TEST_F(HostileTest, SwitchToAFolderOfOnlyHostileFilesSaysSoAndEnds) {
  Folder().AddCharacter("Alpha", e2e::AlphaFrames());
  for (std::size_t i = 0; const HostileFile& c : HostileFiles()) {
    const std::string name = std::to_string(i++) + c.fileName;
    if (c.directory) Folder().AddFolder("Broken/" + name);
    else Folder().WriteFile("Broken/" + name, c.bytes);
  }
  StartProgram();
  ASSERT_EQ(WaitForCharacters(1, 32, 32).size(), 1u);
  Choose(e2e::menu::Favourite(1), 32, 32);
  if (HasFatalFailure()) return;
  std::vector<TopWindow> boxes;
  ASSERT_TRUE(WaitUntil([&] { return !(boxes = OtherWindows(32, 32)).empty(); },
                        milliseconds(5000)))
      << "no message window appeared";
  std::this_thread::sleep_for(milliseconds(300));
  EXPECT_TRUE(ProgramRunning()) << "the program ended before OK";
  Xdotool({"key", "Return"});
  const std::optional<Ending> ending = WaitEnding(milliseconds(5000));
  ASSERT_TRUE(ending.has_value()) << "OK did not end the program";
  RecordProperty("peak_kb", std::to_string(ending->peakKb));
  EXPECT_LT(ending->peakKb, kSmallProgramKb) << "the program held " << ending->peakKb / 1024 << " MB";
  // The switch failed before it chose the folder: the next start uses Alpha again.
  EXPECT_EQ(e2e::SettingValue(Folder().ReadFile("WISPLET.ini").value_or(""), "Setting", "Folder"),
            "Alpha");
  EXPECT_FALSE(Folder().ReadFile("Broken/WISPLET.ini").has_value());
}

// Frame i of a 500-frame folder: a bar along the bottom and i in binary as nine blocks, so
// that the shape on the screen tells which file it came from.
constexpr int kIndexedWidth = 40, kIndexedHeight = 12;

FramePicture IndexedFrame(int i) {
  FramePicture p;
  p.width = kIndexedWidth;
  p.height = kIndexedHeight;
  p.parts.push_back({{2, 8, 36, 3}, 0x3070D0});
  for (int bit = 0; bit < 9; ++bit)
    if ((i >> bit) & 1) p.parts.push_back({{2 + 4 * bit, 2, 3, 4}, 0xD07030});
  return p;
}

// The frame index a shape shows, or -1 when it is no frame's shape.
int IndexOf(const Mask& shape) {
  int i = 0;
  for (int bit = 0; bit < 9; ++bit)
    if (shape.At(3 + 4 * bit, 3)) i |= 1 << bit;
  return shape == IndexedFrame(i).Shape() ? i : -1;
}

TEST_F(HostileTest, FiveHundredFramesShowTheFirst51InOrder) {
  std::vector<FrameFile> frames;
  for (int i = 0; i < 500; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "frame%03d.bmp", i);
    frames.push_back({name, PictureFormat::Bmp, IndexedFrame(i)});
  }
  Folder().AddCharacter("Many", frames);
  // 速い: 80 ms a frame, so that a round of 51 frames takes about four seconds.
  Folder().WriteSettings("Many/WISPLET.ini", {{"Anim", "Mode", "速い"}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, kIndexedWidth, kIndexedHeight);
  ASSERT_EQ(characters.size(), 1u);

  std::set<int> seen;
  std::vector<int> order;
  std::string strangers;
  const auto end = Clock::now() + milliseconds(12000);
  while (seen.size() < 51 && Clock::now() < end) {
    const Mask shape = X().ShapeMask(characters[0].id, kIndexedWidth, kIndexedHeight);
    const int i = IndexOf(shape);
    if (i < 0) strangers += shape.Drawing();
    else if (order.empty() || order.back() != i) order.push_back(i), seen.insert(i);
    std::this_thread::sleep_for(milliseconds(2));
  }
  EXPECT_TRUE(strangers.empty()) << "shapes of no frame:" << strangers.substr(0, 2000);
  EXPECT_EQ(seen.size(), 51u);
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(*seen.begin(), 0);
  EXPECT_EQ(*seen.rbegin(), 50) << "a file past the 51st became a frame";
  // File order is animation order, and frame 50 is followed by frame 0.
  for (std::size_t k = 1; k < order.size(); ++k)
    EXPECT_EQ(order[k], (order[k - 1] + 1) % 51) << "after frame " << order[k - 1];
  EXPECT_TRUE(ProgramRunning());
  const std::int64_t peak = PeakMemoryKb();
  RecordProperty("peak_kb", std::to_string(peak));
  EXPECT_LT(peak, 200 * 1024) << "the program held " << peak / 1024 << " MB";
}

}  // namespace
}  // namespace wisplet::hostile
