// The fixture's display, program start and the person's actions.
#include "e2e_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "desktop_dpi.h"
#include "e2e_process.h"
#include "test_process.h"

namespace wisplet::e2e {

// Builds one test's desktop and turns what happens on it into googletest results. SetUp starts the
// display first, since the compositor, the probe and the desk all need its name; TearDown ends the
// program before them and the display last. A test starts its program itself, and program_ holds
// its pid, or -1 once it is stopped or seen to have ended. Menu actions are passed to Desk, which
// only reports how they went; here a refusal becomes a screenshot and a failure. Track and
// ShapeChanges instead poll the probe for a fixed time.
std::unique_ptr<testsupport::Display> DesktopTest::StartDisplay() {
  // A black root, so that a screenshot tells the program's pixels from the desktop's.
  return std::make_unique<testsupport::VirtualDisplay>(kScreenWidth, kScreenHeight,
                                                      testsupport::VirtualDisplay::Root::Black);
}

void DesktopTest::SetUp() {
  display_ = StartDisplay();
  ASSERT_TRUE(display_ && display_->Ok()) << "the X server did not start";
  // The whole suite run where a compositing manager draws the screen, on asking: the program
  // then draws with alpha, and every test holds as it does without one.
  if (std::getenv("WISPLET_E2E_COMPOSITOR") != nullptr) {
    testsupport::SpawnOptions options;
    options.environment = {"DISPLAY=" + display_->Name()};
    compositor_ = testsupport::Spawn({"xcompmgr"}, options);
    ASSERT_GT(compositor_, 0) << "xcompmgr did not start";
  }
  probe_ = std::make_unique<Probe>(display_->Name());
  ASSERT_TRUE(probe_->Ok()) << "cannot connect to " << display_->Name();
  // Desk keeps references to the probe, the launcher and badge_, not copies. A later
  // SetBadgeCorner or SetBadgeSide therefore reaches it without building it again.
  desk_ = std::make_unique<Desk>(*probe_, display_->Name(), launcher_, badge_);
  ASSERT_TRUE(std::filesystem::exists(launcher_.Executable()))
      << "no program at " << launcher_.Executable();
}

void DesktopTest::TearDown() {
  testsupport::Stop(program_);
  program_ = -1;
  // The log is read only after the program was stopped, and printed only for a failed test, cut to
  // its first 4000 bytes.
  if (HasFailure()) {
    std::ifstream log(folder_.LogPath());
    std::stringstream text;
    text << log.rdbuf();
    if (!text.str().empty())
      std::cerr << "--- program output ---\n" << text.str().substr(0, 4000) << "\n";
  }
  // The desk goes before the probe it refers to, and the display goes last, after its clients.
  desk_.reset();
  probe_.reset();
  windowManager_.reset();
  if (compositor_ > 0) testsupport::Stop(compositor_);
  compositor_ = -1;
  display_.reset();
}

bool DesktopTest::StartWindowManager() {
  windowManager_ =
      std::make_unique<testsupport::WindowManager>(display_->Name(), milliseconds(500));
  return windowManager_->Ok();
}

void DesktopTest::SetDesktopDpi(int dpi) {
  ASSERT_TRUE(testsupport::SetDesktopDpi(display_->Name(), dpi)) << "xrdb did not set the DPI";
}

// The fixture follows one program at a time: a new start overwrites program_, so stop the earlier
// one or wait for its exit first.
void DesktopTest::StartProgram(const std::vector<std::string>& arguments, bool withDisplay) {
  program_ = launcher_.Start(folder_, withDisplay ? display_->Name() : "", arguments);
  ASSERT_GT(program_, 0) << "the program did not start";
}

// Spawns the file directly, without the launcher. Its output goes to the same log that TearDown
// prints after a failure.
void DesktopTest::StartExecutable(const std::filesystem::path& executable,
                                  const std::vector<std::string>& environment) {
  testsupport::SpawnOptions options;
  options.outputFile = folder_.LogPath().string();
  options.environment = {"DISPLAY=" + display_->Name()};
  options.environment.insert(options.environment.end(), environment.begin(), environment.end());
  program_ = testsupport::Spawn({executable.string()}, options);
  ASSERT_GT(program_, 0) << "the program did not start";
}

void DesktopTest::StopProgram() {
  testsupport::Stop(program_);
  program_ = -1;
}

// waitpid gives 0 only while the child still runs. Otherwise the child has been reaped here and
// its status dropped, so a test that wants the exit status must call WaitProgramExit without an
// earlier call here having seen the end.
bool DesktopTest::ProgramRunning() {
  if (program_ <= 0) return false;
  int status = 0;
  if (waitpid(program_, &status, WNOHANG) == 0) return true;
  program_ = -1;
  return false;
}

std::optional<int> DesktopTest::WaitProgramExit(milliseconds limit) {
  const std::optional<int> status = testsupport::WaitExit(program_, limit);
  // When the time runs out the pid is kept, so that TearDown still stops the program.
  if (status) program_ = -1;
  return status;
}

void DesktopTest::Xdotool(const std::vector<std::string>& arguments) const {
  EXPECT_TRUE(desk_->Xdotool(arguments)) << "xdotool failed";
}

bool DesktopTest::OpenMenu(int characterWidth, int characterHeight, milliseconds limit) {
  return desk_->OpenMenu(characterWidth, characterHeight, limit);
}

void DesktopTest::PressOnMenu(const std::string& key, int characterWidth, int characterHeight) {
  // A key taken on the retry counts as success; only NotTaken fails the test.
  if (desk_->PressOnMenu(key, characterWidth, characterHeight) != MenuKey::NotTaken) return;
  SaveScreenshot("menu-" + key);
  FAIL() << "the menu did not take " << key;
}

void DesktopTest::Choose(const std::vector<int>& path, int characterWidth, int characterHeight) {
  // With an empty path WalkMenu would still press its first Down, and Return would then act on the
  // first entry.
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(OpenMenu(characterWidth, characterHeight)) << "no menu opened on the badge";
  // The path {0, 2, 1} becomes Down to select the first entry, Right, Down, Down, Right, Down;
  // ChooseSelected then adds the Return.
  const MenuWalk walk = desk_->WalkMenu(path, characterWidth, characterHeight);
  if (walk.result == MenuKey::NotTaken) {
    SaveScreenshot("menu-" + walk.key);
    FAIL() << "the menu did not take " << walk.key;
  }
  const bool closed = desk_->ChooseSelected(characterWidth, characterHeight);
  // The picture is taken before the assertion, which leaves the method at once.
  if (!closed) SaveScreenshot("menu-Return");
  ASSERT_TRUE(closed) << "the menu stayed open after Return";
  // Whatever the command started (new sub-windows, a respawn) has then had its turn.
  std::this_thread::sleep_for(milliseconds(launcher_.UnderWine() ? 300 : 100));
}

void DesktopTest::SaveScreenshot(const std::string& moment) const {
  const Screenshot shot = probe_->Capture();
  if (shot.pixels.empty()) return;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string("wisplet-e2e-") + test->test_suite_name() + "-" +
                     test->name() + "-" + moment + ".png";
  // Names of parameterised tests contain slashes, which would be read as folders: Sizes/MenuTest
  // becomes Sizes_MenuTest. The same test and moment overwrite their earlier picture.
  for (char& ch : name)
    if (ch == '/') ch = '_';
  const std::filesystem::path file = OutputFolder() / name;
  const std::vector<std::uint8_t> png = EncodePng(shot.width, shot.height, shot.pixels);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::cerr << "screenshot: " << file.string() << "\n";
}

std::vector<Sample> DesktopTest::Track(const std::vector<xcb_window_t>& windows,
                                       milliseconds duration) const {
  std::vector<Sample> samples;
  const auto start = Clock::now();
  for (;;) {
    // The time is taken before the server is asked, so a sample's places are read slightly after
    // its ms. The pause below keeps one second to about 500 samples at most.
    const auto now = Clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - start).count();
    if (ms > static_cast<double>(duration.count())) break;
    samples.push_back(Sample{ms, probe_->Places(windows)});
    std::this_thread::sleep_for(milliseconds(2));
  }
  return samples;
}

std::vector<std::pair<double, Mask>> DesktopTest::ShapeChanges(xcb_window_t window, int width,
                                                               int height,
                                                               milliseconds duration) const {
  std::vector<std::pair<double, Mask>> changes;
  const auto start = Clock::now();
  for (;;) {
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (ms > static_cast<double>(duration.count())) break;
    Mask shape = probe_->ShapeMask(window, width, height);
    // The first entry is the shape at the start, not a change. Later readings are compared with
    // the last one kept, so A, A, B, A gives three entries; a shape that comes and goes between
    // two readings is not seen.
    if (changes.empty() || !(changes.back().second == shape))
      changes.emplace_back(ms, std::move(shape));
    std::this_thread::sleep_for(milliseconds(2));
  }
  return changes;
}

}  // namespace wisplet::e2e
