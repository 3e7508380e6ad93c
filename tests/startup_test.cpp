// Start-up on temporary program folders: which folder becomes current, what is stored, which
// files become frames, and when the program ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "program_fixture.h"

namespace wisplet::testing {
namespace {

class StartupTest : public ProgramTest {};

TEST_F(StartupTest, FirstStartWithOneFolderMakesItCurrentAndStoresIt) {
  AddFolder("Pip", {"01.bmp", "02.bmp"});
  ASSERT_FALSE(Start());
  EXPECT_EQ(program->menu.mokiniiri.Count(), 1);
  EXPECT_EQ(program->menu.mokiniiri(0).Caption, "Pip");
  EXPECT_TRUE(program->menu.mokiniiri(0).Checked);
  EXPECT_EQ(program->gCurrentFolder, "Pip");
  EXPECT_EQ(program->gFrameCount, 2);
  EXPECT_EQ(ReadFile(AppIni()), "[Setting]\r\nFolder=Pip\r\n");
}

TEST_F(StartupTest, StoredFolderIsFoundAtAnyPosition) {
  for (const char* stored : {"alpha", "beta", "gamma"}) {
    SCOPED_TRACE(stored);
    TempFolder other;
    fake::FakePlatform local;
    local.SetProgramFolder(other.Path());
    for (const char* name : {"gamma", "alpha", "beta"}) {
      const auto path = other.Fs() / name / "a.bmp";
      WriteFile(path, "x");
      local.RegisterPicture(path.string(), 2, 2, Picture(2, 2, 1, 1, 2, 2));
    }
    WriteAppSetting(other.Path(), "Setting", "Folder", stored);
    Program p(local);
    ASSERT_FALSE(local.Run([&] { p.Start(); }));
    // Folders are listed in ascending name order.
    ASSERT_EQ(p.menu.mokiniiri.Count(), 3);
    EXPECT_EQ(p.menu.mokiniiri(0).Caption, "alpha");
    EXPECT_EQ(p.menu.mokiniiri(2).Caption, "gamma");
    EXPECT_EQ(p.gCurrentFolder, stored);
    EXPECT_EQ(p.menu.mokiniiri(p.menu.mokiniiri.Marked()).Caption, stored);
    EXPECT_EQ(ReadAppSetting(other.Path(), "Setting", "Folder"), stored);
  }
}

TEST_F(StartupTest, FoldersAreListedByTheirUpperCasedNamesAndTheFirstIsTheDefault) {
  // Upper-cased, "_old" sorts after every letter, as the folder order on Windows has it.
  for (const char* name : {"_old", "zed", "Pip", "alpha"}) AddFolder(name, {"a.bmp"});
  ASSERT_FALSE(Start());
  ASSERT_EQ(program->menu.mokiniiri.Count(), 4);
  const char* const expected[] = {"alpha", "Pip", "zed", "_old"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(program->menu.mokiniiri(i).Caption, expected[i]) << i;
  EXPECT_EQ(program->gCurrentFolder, "alpha");
}

TEST_F(StartupTest, StoredValuesThatMatchNoFolderFallBackToTheFirst) {
  // Case differs; surrounding spaces are trimmed from the value, so a folder named with a
  // trailing space can never be found by its stored name (Windows allows no such name);
  // a missing key; a missing section.
#ifdef _WIN32
  const char* const bravo = "Bravo";
  const std::vector<const char*> stored = {"[Setting]\r\nFolder=bravo\r\n",
                                           "[Setting]\r\nOther=1\r\n", "[Other]\r\nFolder=Bravo\r\n"};
#else
  const char* const bravo = "Bravo ";
  const std::vector<const char*> stored = {"[Setting]\r\nFolder=bravo \r\n", "[Setting]\r\nFolder=Bravo \r\n",
                                           "[Setting]\r\nOther=1\r\n", "[Other]\r\nFolder=Bravo\r\n"};
#endif
  for (const char* contents : stored) {
    SCOPED_TRACE(contents);
    TempFolder other;
    fake::FakePlatform local;
    local.SetProgramFolder(other.Path());
    for (const char* name : {"Alpha", bravo}) {
      const auto path = other.Fs() / name / "a.gif";
      WriteFile(path, "x");
      local.RegisterPicture(path.string(), 2, 2, Picture(2, 2, 1, 1, 2, 2));
    }
    WriteFile(other.Fs() / "WISPLET.ini", contents);
    Program p(local);
    ASSERT_FALSE(local.Run([&] { p.Start(); }));
    EXPECT_EQ(p.gCurrentFolder, "Alpha");
    EXPECT_EQ(ReadAppSetting(other.Path(), "Setting", "Folder"), "Alpha");
  }
}

TEST_F(StartupTest, NoSubfolderShowsTheMessageWithTheHandleOnScreenThenEnds) {
  bool handleShown = false;
  fake.onMessage = [&](const fake::RecordedMessage&) {
    const auto handles = fake.LiveWindows(platform::WindowKind::ControlHandle);
    handleShown = handles.size() == 1 && fake.Window(handles[0])->visible;
  };
  EXPECT_TRUE(Start());
  ASSERT_EQ(fake.Messages().size(), 1u);
  EXPECT_EQ(fake.Messages()[0].text, "対象となるフォルダが存在しません。");
  EXPECT_EQ(fake.Messages()[0].icon, platform::MessageIcon::Error);
  EXPECT_TRUE(handleShown);
  EXPECT_FALSE(std::filesystem::exists(AppIni()));
  EXPECT_EQ(fake.ExitStatus(), 1);
  EXPECT_EQ(fake.Problems(), std::vector<std::string>{"cannot start: no character folder in " + dir.Path()});
}

// A chosen folder that leaves nothing to show: no frame file, or none that decodes.
struct NothingToShowCase {
  const char* name;
  // Fills the folder "Docs", which sorts before the character beside it.
  std::function<void(const std::filesystem::path& docs, fake::FakePlatform& fake)> fill;
  const char* before;  // the terminal line around the folder's path
  const char* after;
};

void PrintTo(const NothingToShowCase& c, std::ostream* os) { *os << c.name; }

class NothingToShowTest : public StartupTest,
                          public ::testing::WithParamInterface<NothingToShowCase> {};

TEST_P(NothingToShowTest, SaysSoNamingTheFolderAndEndsWithTheFailureStatus) {
  std::filesystem::create_directories(dir.Fs() / "Docs");
  GetParam().fill(dir.Fs() / "Docs", fake);
  AddFolder("Pip", {"a.bmp"});
  std::vector<std::string> problemsAtMessage;
  fake.onMessage = [&](const fake::RecordedMessage&) { problemsAtMessage = fake.Problems(); };
  EXPECT_TRUE(Start());
  ASSERT_EQ(fake.Messages().size(), 1u);
  EXPECT_EQ(fake.Messages()[0].text, "対象となるファイルが存在しません。");
  EXPECT_EQ(fake.Messages()[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(fake.ExitStatus(), 1);
  EXPECT_EQ(fake.Problems(),
            std::vector<std::string>{std::string("cannot start: ") + GetParam().before +
                                     (dir.Fs() / "Docs").string() + GetParam().after});
  EXPECT_EQ(problemsAtMessage.size(), 1u) << "the line comes before the box that waits for OK";
  // It had chosen the folder, as the start-up stores it before reading frames.
  EXPECT_EQ(AppSetting("Setting", "Folder"), "Docs");
  EXPECT_TRUE(program->gViews.empty());
}

INSTANTIATE_TEST_SUITE_P(
    ChosenFolder, NothingToShowTest,
    ::testing::Values(
        NothingToShowCase{"no_frame_file",
                          [](const std::filesystem::path& docs, fake::FakePlatform&) {
                            WriteFile(docs / "notes.txt", "not a frame");
                          },
                          "no frame file (*.ico;*.bmp;*.gif) in ", ""},
        NothingToShowCase{"none_decodes",
                          [](const std::filesystem::path& docs, fake::FakePlatform& fake) {
                            // Not registered with the fake: it does not decode.
                            WriteFile(docs / "a.bmp", "garbage");
                            fake.RegisterTooLarge((docs / "b.gif").string());
                            WriteFile(docs / "b.gif", "huge");
                          },
                          "no frame file in ", " can be read"}),
    [](const ::testing::TestParamInfo<NothingToShowCase>& info) { return std::string(info.param.name); });

TEST_F(StartupTest, FrameFilesAreTheListedExtensionsInNameOrderWithoutHiddenOnes) {
  std::filesystem::create_directories(dir.Fs() / "c");
  // Width tells the frames apart; capitals in extensions count, other files and hidden files
  // do not, and undecodable files are skipped without taking a frame's place.
  const std::vector<std::pair<std::string, int>> files = {
      {"03.GIF", 3}, {"01.bmp", 1}, {"02.Ico", 2}, {".hidden.bmp", 9},
      {"04.png", 9}, {"05.bmp", 0}, {"06.bmp", 6}};
  for (const auto& [name, width] : files) {
    const auto path = dir.Fs() / "c" / name;
    WriteFile(path, "x");
    if (width > 0) fake.RegisterPicture(path.string(), width, 1, std::vector<std::uint32_t>(width, kKey));
  }
  std::filesystem::create_directories(dir.Fs() / "c" / "07.bmp");  // a folder, not a file
  std::filesystem::create_directories(dir.Fs() / ".hiddenfolder");
  ASSERT_FALSE(Start());
  EXPECT_EQ(program->menu.mokiniiri.Count(), 1);
  ASSERT_EQ(program->gFrameCount, 4);
  const int expected[] = {1, 2, 3, 6};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(program->gFrameWidth[i], expected[i] * 15) << i;
}

TEST_F(StartupTest, LoadingStopsAtFiftyOneFrames) {
  std::vector<std::string> names;
  for (int i = 0; i < 60; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%02d.bmp", i);
    names.push_back(name);
  }
  AddFolder("many", names, 4, 4);
  ASSERT_FALSE(Start());
  EXPECT_EQ(program->gFrameCount, 51);
  EXPECT_EQ(fake.DecodeCount(), 51u);
}

TEST_F(StartupTest, FramesBeyondTheFrameTablesPixelBudgetAsDrawnAreSkipped) {
  // Five frames drawn as 8,388,608 pixels each: four fill the 33,554,432-pixel budget exactly;
  // the fifth and even a frame of one pixel after it are skipped. At scale 4 a frame of
  // 1024 x 512 is drawn as many pixels as one of 8192 x 1024 at scale 1.
  const struct {
    int scale, width, height;
  } cases[] = {{1, 8192, 1024}, {4, 1024, 512}};
  for (const auto& c : cases) {
    SCOPED_TRACE("scale " + std::to_string(c.scale));
    TempFolder other;
    fake::FakePlatform local;
    local.SetProgramFolder(other.Path());
    local.SetDrawingScale(c.scale);
    const auto add = [&](const std::string& name, int w, int h, std::vector<std::uint32_t> pixels) {
      const auto path = other.Fs() / "huge" / name;
      WriteFile(path, "x");
      local.RegisterPicture(path.string(), w, h, std::move(pixels));
    };
    for (int i = 0; i < 5; ++i) {
      add(std::to_string(i) + ".bmp", c.width, c.height,
          std::vector<std::uint32_t>(static_cast<std::size_t>(c.width) * c.height, kKey));
    }
    add("9.bmp", 1, 1, Picture(1, 1, 0, 0, 1, 1));
    Program p(local);
    ASSERT_FALSE(local.Run([&] { p.Start(); }));
    EXPECT_EQ(p.gFrameCount, 4);
    EXPECT_EQ(p.frameTablePixels, kMaxFrameTablePixels);
  }
}

TEST_F(StartupTest, FramesWhoseSideIsTooLargeOnceDrawnAtTheScaleAreSkipped) {
  // At each scale the widest frame drawn within 8,192 pixels stays and one pixel more is
  // skipped, across as down; the frame after them still loads.
  for (const int scale : {1, 2, 3, 4}) {
    SCOPED_TRACE("scale " + std::to_string(scale));
    TempFolder other;
    fake::FakePlatform local;
    local.SetProgramFolder(other.Path());
    local.SetDrawingScale(scale);
    const int fits = 8192 / scale;
    const struct {
      const char* name;
      int width, height;
    } frames[] = {{"1.bmp", fits, 1}, {"2.bmp", fits + 1, 1}, {"3.bmp", 1, fits + 1},
                  {"4.bmp", 1, fits}, {"5.bmp", 3, 2}};
    for (const auto& f : frames) {
      const auto path = other.Fs() / "c" / f.name;
      WriteFile(path, "x");
      local.RegisterPicture(path.string(), f.width, f.height,
                            Picture(f.width, f.height, 0, 0, f.width, f.height));
    }
    Program p(local);
    ASSERT_FALSE(local.Run([&] { p.Start(); }));
    ASSERT_EQ(p.gFrameCount, 3);
    EXPECT_EQ(p.gFrameWidth[0], fits * 15);
    EXPECT_EQ(p.gFrameHeight[1], fits * 15);
    EXPECT_EQ(p.gFrameWidth[2], 3 * 15);
    EXPECT_EQ(p.frameTablePixels, (2LL * fits + 6) * scale * scale);
  }
}

TEST_F(StartupTest, OnAHighDpiScreenTheFrameLimitsCountTheDrawnPixels) {
  // At a drawing scale of 2 a 4,097-pixel side is drawn 8,194 pixels long and is skipped like
  // an oversized frame; 4,096 is drawn at the limit and stays. The budget holds four times the
  // pixels: the two 4,096 x 1,024 frames fill it, so the one after them is skipped too.
  fake.SetDrawingScale(2);
  std::filesystem::create_directories(dir.Fs() / "big");
  AddFrame("big", "1.bmp", 4097, 2, std::vector<std::uint32_t>(4097 * 2, kKey));
  AddFrame("big", "2.bmp", 2, 4097, std::vector<std::uint32_t>(2 * 4097, kKey));
  for (const char* name : {"3.bmp", "4.bmp"})
    AddFrame("big", name, 4096, 1024, std::vector<std::uint32_t>(4096 * 1024, kKey));
  AddFrame("big", "5.bmp", 2, 2, Picture(2, 2, 1, 1, 2, 2));
  ASSERT_FALSE(Start());
  EXPECT_EQ(program->gFrameCount, 2);
  EXPECT_EQ(program->gFrameWidth[0], 4096 * 15);
  EXPECT_EQ(program->frameTablePixels, kMaxFrameTablePixels);
}

TEST_F(StartupTest, FrameSizeIsPixelsTimesTwipsPerPixel) {
  fake.SetTwipsPerPixel(15, 12);
  AddFolder("f", {"a.bmp"}, 32, 33);
  ASSERT_FALSE(Start());
  EXPECT_EQ(program->gFrameWidth[0], 480);
  EXPECT_EQ(program->gFrameHeight[0], 396);
}

TEST_F(StartupTest, LoadingYieldsOncePerPixelRowAndHoldsMenuCommandsBack) {
  AddFolder("a", {"1.bmp"}, 8, 20);
  AddFolder("b", {"1.bmp"}, 8, 20);
  // A count command chosen from the handle while the frames load runs only after start-up.
  fake.QueuePress(1, platform::kButtonRight);  // the handle is the first window
  int menusOpened = 0;
  fake.onMenu = [&](const std::vector<platform::MenuEntry>&) -> std::optional<int> {
    ++menusOpened;
    EXPECT_EQ(program->gViews.size(), 0u);  // still loading
    return kCmdCountBase + 2;
  };
  ASSERT_FALSE(Start());
  EXPECT_EQ(menusOpened, 1);
  EXPECT_EQ(program->gViews.size(), 5u);
  EXPECT_EQ(CharSetting("a", "Char", "Count"), "5");
  // 20 rows gave 20 yields before the spawner's own.
  std::size_t yieldsBeforeFirstWindow = 0;
  for (const std::string& entry : fake.Log()) {
    if (entry == "yield") ++yieldsBeforeFirstWindow;
    if (entry.rfind("show ", 0) == 0 && entry != "show 1") break;
  }
  EXPECT_EQ(yieldsBeforeFirstWindow, 20u);
}

TEST_F(StartupTest, ShapeTooLargeWarnsAndTheFrameStillCounts) {
  // 2,050 separate single pixels on alternate columns and rows cannot be held by a record.
  const int w = 100, h = 84;
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, kKey);
  int placed = 0;
  for (int y = 1; y < h && placed < 2050; y += 2) {
    for (int x = 1; x < w && placed < 2050; x += 2, ++placed) pixels[y * w + x] = kInk;
  }
  ASSERT_EQ(placed, 2050);
  std::filesystem::create_directories(dir.Fs() / "big");
  AddFrame("big", "1.bmp", 4, 4, Picture(4, 4, 1, 1, 3, 3));
  AddFrame("big", "2.bmp", w, h, pixels);
  Make();
  const auto before = program->gFrameRegion()[1].bytes;
  fake.onMessage = [](const fake::RecordedMessage&) {};
  ASSERT_FALSE(Start());
  ASSERT_EQ(fake.Messages().size(), 1u);
  EXPECT_EQ(fake.Messages()[0].text, "画像サイズが大きすぎます。");
  EXPECT_EQ(fake.Messages()[0].icon, platform::MessageIcon::None);
  EXPECT_EQ(program->gFrameCount, 2);
  EXPECT_EQ(program->gFrameRegion()[1].bytes, before);  // never filled: still zero
}

TEST_F(StartupTest, ProgramSettingsFileIsWrittenBeforeFramesAreKnown) {
  // Written whether or not the value came from the file.
  AddFolder("only", {"a.bmp"});
  WriteAppSetting(dir.Path(), "Setting", "Folder", "only");
  const std::string before = ReadFile(AppIni());
  ASSERT_FALSE(Start());
  EXPECT_EQ(ReadFile(AppIni()), before);
  EXPECT_EQ(AppSetting("Setting", "Folder"), "only");
}

}  // namespace
}  // namespace wisplet::testing
