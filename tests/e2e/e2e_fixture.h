// The fixture of every end-to-end test: a fresh X server, a program folder of the test's
// own, the program started there, and what a person does and sees: windows found, shapes
// read, the menu driven with xdotool.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "e2e_desk.h"
#include "e2e_probe.h"
#include "e2e_program.h"
#include "test_display.h"
#include "test_window_manager.h"

namespace wisplet::e2e {

// The test screen every test gets, at 24 bits.
inline constexpr int kScreenWidth = 1024;
inline constexpr int kScreenHeight = 768;
// Twips per pixel of the test screen: the program falls back to 96 DPI, Wine's default too.
inline constexpr int kTwipsPerPixel = 15;

// Where a set of windows stood at one moment.
struct Sample {
  double ms = 0;  // since the tracking began
  std::vector<std::optional<Place>> places;
};

class DesktopTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The X server the test runs on: a plain Xvfb screen of kScreenWidth x kScreenHeight unless
  // a test of several monitors starts another.
  virtual std::unique_ptr<testsupport::Display> StartDisplay();
  const testsupport::Display& Server() const { return *display_; }

  ProgramFolder& Folder() { return folder_; }
  const Probe& X() const { return *probe_; }
  const Launcher& Launch() const { return launcher_; }

  // Puts a window manager on the display, as a desktop has; false when it did not come up.
  bool StartWindowManager();
  // Starts the program with command-line arguments; withDisplay false leaves DISPLAY out of its
  // environment (the arguments then name the display).
  void StartProgram(const std::vector<std::string>& arguments = {}, bool withDisplay = true);
  // Starts an executable where it stands (an installed copy) on the test's display, with extra
  // environment entries; its output goes to the program folder's log.
  void StartExecutable(const std::filesystem::path& executable,
                       const std::vector<std::string>& environment);
  void StopProgram();
  const std::string& DisplayName() const { return display_->Name(); }
  // Gives the desktop a DPI (Xft.dpi, set with xrdb), for the program started after it.
  void SetDesktopDpi(int dpi);
  // The badge's window is 240 twips square: 16 pixels at 96 DPI, more at a higher DPI or
  // drawing scale.
  void SetBadgeSide(int pixels) { badge_.side = pixels; }
  bool ProgramRunning();
  pid_t ProgramPid() const { return program_; }
  // The exit status once the program has ended by itself, or nothing.
  std::optional<int> WaitProgramExit(milliseconds limit);

  // Polls until done() holds or the time is up; tells whether it held.
  static bool WaitUntil(const std::function<bool()>& done, milliseconds limit) {
    return e2e::WaitUntil(done, limit);
  }

  // The mapped badge-sized window at the primary monitor's top-left corner (SetBadgeCorner).
  std::optional<TopWindow> Badge() const { return desk_->Badge(); }
  // Where the badge stands on the root: the primary monitor's corner, or where it was moved.
  void SetBadgeCorner(int x, int y) {
    badge_.x = x;
    badge_.y = y;
  }
  // The windows a person tells apart on the desktop (Desk).
  std::vector<TopWindow> Characters(int width, int height) const {
    return desk_->Characters(width, height);
  }
  std::vector<TopWindow> WaitForCharacters(std::size_t count, int width, int height,
                                           milliseconds limit = milliseconds(0),
                                           const std::vector<TopWindow>& replaced = {}) {
    return desk_->WaitForCharacters(count, width, height, limit, replaced);
  }
  std::vector<TopWindow> OtherWindows(int characterWidth, int characterHeight) const {
    return desk_->OtherWindows(characterWidth, characterHeight);
  }

  // Input as a person gives it.
  void Xdotool(const std::vector<std::string>& arguments) const;
  // Right-clicks the badge and waits for the menu; false when none opened.
  bool OpenMenu(int characterWidth, int characterHeight, milliseconds limit = milliseconds(3000));
  // Presses a key on an open menu and waits for the menus to show it (a new selection, a
  // submenu); a key the menu was not yet ready for is pressed again.
  void PressOnMenu(const std::string& key, int characterWidth, int characterHeight);
  // Opens the menu and chooses the item at path with the keyboard; waits for the menus to go.
  void Choose(const std::vector<int>& path, int characterWidth, int characterHeight);

  // Leaves a screenshot in the output folder, named after the test and the moment.
  void SaveScreenshot(const std::string& moment) const;

  // Samples the windows' places as fast as the server answers, for the given time.
  std::vector<Sample> Track(const std::vector<xcb_window_t>& windows, milliseconds duration) const;
  // The character's shape read over time, one entry per change: (ms, shape).
  std::vector<std::pair<double, Mask>> ShapeChanges(xcb_window_t window, int width, int height,
                                                    milliseconds duration) const;

 private:
  std::unique_ptr<testsupport::Display> display_;
  std::unique_ptr<testsupport::WindowManager> windowManager_;
  std::unique_ptr<Probe> probe_;
  ProgramFolder folder_;
  Launcher launcher_ = Launcher::FromEnvironment();
  BadgePlace badge_;
  std::unique_ptr<Desk> desk_;
  pid_t program_ = -1;
  // xcompmgr on the display, where WISPLET_E2E_COMPOSITOR asks for one; -1 otherwise.
  pid_t compositor_ = -1;
};

}  // namespace wisplet::e2e
