// The fixture's display, program start and the person's actions.
#include "e2e_fixture.h"

#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

#include "desktop_dpi.h"
#include "e2e_process.h"

namespace wisplet::e2e {

std::unique_ptr<testsupport::Display> DesktopTest::StartDisplay() {
  // A black root, so that a screenshot tells the program's pixels from the desktop's.
  return std::make_unique<testsupport::VirtualDisplay>(kScreenWidth, kScreenHeight,
                                                      testsupport::VirtualDisplay::Root::Black);
}

void DesktopTest::SetUp() {
  display_ = StartDisplay();
  ASSERT_TRUE(display_ && display_->Ok()) << "the X server did not start";
  probe_ = std::make_unique<Probe>(display_->Name());
  ASSERT_TRUE(probe_->Ok()) << "cannot connect to " << display_->Name();
  ASSERT_TRUE(std::filesystem::exists(launcher_.Executable()))
      << "no program at " << launcher_.Executable();
}

void DesktopTest::TearDown() {
  testsupport::Stop(program_);
  program_ = -1;
  if (HasFailure()) {
    std::ifstream log(folder_.LogPath());
    std::stringstream text;
    text << log.rdbuf();
    if (!text.str().empty())
      std::cerr << "--- program output ---\n" << text.str().substr(0, 4000) << "\n";
  }
  probe_.reset();
  windowManager_.reset();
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

void DesktopTest::StartProgram(const std::vector<std::string>& arguments, bool withDisplay) {
  program_ = launcher_.Start(folder_, withDisplay ? display_->Name() : "", arguments);
  ASSERT_GT(program_, 0) << "the program did not start";
}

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

bool DesktopTest::ProgramRunning() {
  if (program_ <= 0) return false;
  int status = 0;
  if (waitpid(program_, &status, WNOHANG) == 0) return true;
  program_ = -1;
  return false;
}

std::optional<int> DesktopTest::WaitProgramExit(milliseconds limit) {
  const std::optional<int> status = testsupport::WaitExit(program_, limit);
  if (status) program_ = -1;
  return status;
}

bool DesktopTest::WaitUntil(const std::function<bool()>& done, milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

bool DesktopTest::IsBadge(const TopWindow& w) const {
  return w.x == badgeX_ && w.y == badgeY_ && w.width == badgeSide_ && w.height == badgeSide_;
}

std::optional<TopWindow> DesktopTest::Badge() const {
  for (const TopWindow& w : probe_->ProgramWindows())
    if (w.mapped && IsBadge(w)) return w;
  return std::nullopt;
}

std::vector<TopWindow> DesktopTest::Characters(int width, int height) const {
  std::vector<TopWindow> found;
  for (const TopWindow& w : probe_->ProgramWindows())
    if (w.mapped && w.width == width && w.height == height) found.push_back(w);
  return found;
}

std::vector<TopWindow> DesktopTest::WaitForCharacters(std::size_t count, int width, int height,
                                                      milliseconds limit,
                                                      const std::vector<TopWindow>& replaced) {
  if (limit == milliseconds(0)) limit = launcher_.StartLimit();
  std::vector<TopWindow> found;
  // A window counts once it is shaped: Wine maps a window before it takes its region.
  const Mask whole = Mask::FromRects(width, height, {{0, 0, width, height}});
  WaitUntil(
      [&] {
        found = Characters(width, height);
        return found.size() == count &&
               std::all_of(found.begin(), found.end(), [&](const TopWindow& w) {
                 return std::none_of(replaced.begin(), replaced.end(),
                                     [&](const TopWindow& old) { return old.id == w.id; }) &&
                        !(probe_->ShapeMask(w.id, width, height) == whole);
               });
      },
      limit);
  return found;
}

std::vector<TopWindow> DesktopTest::OtherWindows(int characterWidth, int characterHeight) const {
  std::vector<TopWindow> found;
  for (const TopWindow& w : probe_->ProgramWindows()) {
    if (!w.mapped) continue;
    if (IsBadge(w)) continue;
    if (w.width == characterWidth && w.height == characterHeight) continue;
    found.push_back(w);
  }
  return found;
}

void DesktopTest::Xdotool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::SpawnOptions options;
  options.environment = {"DISPLAY=" + display_->Name()};
  EXPECT_TRUE(e2e::Run(argv, options)) << "xdotool failed";
}

bool DesktopTest::OpenMenu(int characterWidth, int characterHeight, milliseconds limit) {
  limit = launcher_.Patience(limit);
  const std::size_t before = OtherWindows(characterWidth, characterHeight).size();
  Xdotool({"mousemove", std::to_string(badgeX_ + 5), std::to_string(badgeY_ + 5), "click", "3"});
  const bool opened = WaitUntil(
      [&] { return OtherWindows(characterWidth, characterHeight).size() > before; }, limit);
  // The menu takes keys once it has its grab, a moment after it is mapped.
  if (opened) std::this_thread::sleep_for(milliseconds(launcher_.UnderWine() ? 400 : 150));
  return opened;
}

std::string DesktopTest::MenuLook(int characterWidth, int characterHeight) const {
  std::string look;
  for (const TopWindow& w : OtherWindows(characterWidth, characterHeight))
    look += std::to_string(w.id) + ":" + probe_->WindowPixels(w.id, w.width, w.height);
  return look;
}

void DesktopTest::PressOnMenu(const std::string& key, int characterWidth, int characterHeight) {
  const std::string before = MenuLook(characterWidth, characterHeight);
  // Wine's menus now and then drop a key that comes while they repaint.
  const int attempts = launcher_.UnderWine() ? 3 : 2;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    Xdotool({"key", key});
    if (WaitUntil([&] { return MenuLook(characterWidth, characterHeight) != before; },
                  launcher_.Patience(milliseconds(attempt == 0 ? 1000 : 1500)))) {
      // Let the menus finish painting, so that the next key's change is its own.
      const milliseconds settle(launcher_.UnderWine() ? 150 : 40);
      std::string now = MenuLook(characterWidth, characterHeight);
      for (int i = 0; i < 20; ++i) {
        std::this_thread::sleep_for(settle);
        std::string later = MenuLook(characterWidth, characterHeight);
        if (later == now) break;
        now = std::move(later);
      }
      return;
    }
  }
  SaveScreenshot("menu-" + key);
  FAIL() << "the menu did not take " << key;
}

void DesktopTest::Choose(const std::vector<int>& path, int characterWidth, int characterHeight) {
  ASSERT_FALSE(path.empty());
  ASSERT_TRUE(OpenMenu(characterWidth, characterHeight)) << "no menu opened on the badge";
  // Down selects the first entry of the top level, Right opens a submenu with its first
  // entry selected; further Downs walk on (separators are skipped).
  PressOnMenu("Down", characterWidth, characterHeight);
  for (std::size_t level = 0; level < path.size(); ++level) {
    for (int i = 0; i < path[level]; ++i) PressOnMenu("Down", characterWidth, characterHeight);
    if (level + 1 < path.size()) PressOnMenu("Right", characterWidth, characterHeight);
    if (HasFatalFailure()) return;
  }
  const std::vector<TopWindow> open = OtherWindows(characterWidth, characterHeight);
  std::set<xcb_window_t> menus;
  for (const TopWindow& w : open) menus.insert(w.id);
  const auto menusGone = [&] {
    for (const TopWindow& w : OtherWindows(characterWidth, characterHeight))
      if (menus.count(w.id) != 0) return false;
    return true;
  };
  // Wine's menus, like their arrow keys, now and then drop a Return that comes while they
  // repaint on a busy machine; the menu then stays open with the same item selected.
  const int attempts = launcher_.UnderWine() ? 3 : 1;
  bool closed = false;
  for (int attempt = 0; attempt < attempts && !closed; ++attempt) {
    Xdotool({"key", "Return"});
    closed = WaitUntil(menusGone, launcher_.Patience(milliseconds(3000)));
  }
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
    if (changes.empty() || !(changes.back().second == shape))
      changes.emplace_back(ms, std::move(shape));
    std::this_thread::sleep_for(milliseconds(2));
  }
  return changes;
}

}  // namespace wisplet::e2e
