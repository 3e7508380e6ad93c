// The desktop soak: the real program under Xvfb and IceWM, driven for minutes through the X
// server with random menu commands, drags and folder switches; its resident memory and its X
// resources sampled at a steady beat; and at the end the checks: flat figures after the
// warm-up, no stray windows, no damaged settings file.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "e2e_desk.h"
#include "e2e_probe.h"
#include "e2e_program.h"
#include "settings_check.h"
#include "soak_folder.h"
#include "soak_samples.h"
#include "test_display.h"
#include "test_window_manager.h"
#include "x_resources.h"

namespace wisplet::desktopsoak {

struct SoakOptions {
  double minutes = 10;
  double sampleSeconds = 60;
  // Growth counts from here on: by then every folder has been shown and every kind of window
  // opened once.
  double warmupMinutes = 5;
  std::uint32_t seed = 1;
  // Noise allowed in the figures after the warm-up.
  Noise noise;
};

class DesktopSoak {
 public:
  explicit DesktopSoak(const SoakOptions& options);
  ~DesktopSoak();
  DesktopSoak(const DesktopSoak&) = delete;
  DesktopSoak& operator=(const DesktopSoak&) = delete;

  // Runs the soak, printing as it goes, then the table and the verdict; whether every check
  // held.
  bool Run();

 private:
  enum class Outcome { Done, Missed, Fatal };

  bool Start();
  Outcome Act();
  // One menu command at the path: the menu opened, walked and chosen, each key seen to take
  // effect. A walk with a key that took only when pressed again is left with Escape, so
  // that no doubled key ever chooses the item below the one meant (終了 below the dialog).
  Outcome Choose(const std::vector<int>& path);
  Outcome ChooseCount();
  // A command of the spawn position, motion or speed submenu: its index at random, the value
  // it stores in the section's Mode.
  Outcome ChooseSetting(std::vector<int> (*place)(int), const char* section,
                        const std::vector<std::string>& values);
  Outcome ChooseFavourite();
  Outcome ShowVersionDialog();
  Outcome Drag();
  // Waits for the current folder's settings file to hold the count (any, for 0), then for that
  // many characters, new ones (none of those replaced); a problem when either does not come.
  void ExpectCharacters(const std::vector<e2e::TopWindow>& replaced, const std::string& after,
                        int count);
  int SettingsCount() const;  // the current folder's Count, or -1
  Sample TakeSample();
  bool ProgramRunning();
  void Problem(const std::string& what);
  void FinalChecks();
  const Character& Current() const { return *folder_.Find(currentFolder_); }
  double Minutes() const;
  void Say(const std::string& line) const;

  SoakOptions options_;
  std::mt19937 random_;
  std::unique_ptr<testsupport::VirtualDisplay> display_;
  std::string icewmConfig_;
  std::unique_ptr<testsupport::WindowManager> windowManager_;
  std::unique_ptr<e2e::Probe> probe_;
  SoakFolder folder_;
  e2e::Launcher launcher_ = e2e::Launcher::FromEnvironment();
  e2e::BadgePlace badge_;
  std::unique_ptr<e2e::Desk> desk_;
  std::unique_ptr<e2e::XResources> server_;
  pid_t program_ = -1;
  e2e::Clock::time_point started_;

  std::string currentFolder_ = SoakFolder::kFirstFolder;
  std::map<std::string, std::map<SectionKey, std::string>> chosen_;  // by settings file
  std::map<std::string, bool> shown_;  // folders shown so far
  std::vector<Sample> samples_;
  std::vector<std::string> problems_;
  std::map<std::string, int> done_;  // actions done, by kind
  int actions_ = 0, missed_ = 0, missedInARow_ = 0, abandoned_ = 0;
};

}  // namespace wisplet::desktopsoak
