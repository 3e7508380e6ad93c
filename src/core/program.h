// The program: all of its state in one object, wired to a platform backend. A backend's main
// creates the platform, then a Program, calls Start (the hidden work form's load, i.e. the
// whole start-up) and runs the platform's event loop.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/timer.h"
#include "frames/region_record.h"
#include "motion/random.h"
#include "platform/platform.h"
#include "ui/menu_model.h"

namespace wisplet {

class frmView;

inline constexpr int kMaxFrames = 51;
// The pixels all frames of a folder may hold together as drawn, at the platform's drawing scale
// (128 MB of 32-bit pixels): frames beyond it are skipped, so that a folder of files declaring
// huge canvases cannot eat the machine.
inline constexpr std::int64_t kMaxFrameTablePixels = 33554432;
inline constexpr const char* kFramePattern = "*.ico;*.bmp;*.gif";
inline constexpr const char* kMessageTitle = "WISPLET";

// The file list control: given a folder and a pattern list, the names of the matching files.
struct FileList {
  std::string Path;
  std::string Pattern;
  std::vector<std::string> List;
  int ListCount() const { return static_cast<int>(List.size()); }
};

// The hidden work form: the motion timer and the file list.
struct WorkForm {
  explicit WorkForm(platform::Platform& platform) : Timer1(platform) {}
  Timer Timer1;  // the motion timer
  FileList File1;
};

// The control handle form.
struct ControlForm {
  platform::WindowId hwnd = 0;
  bool loaded = false;
};

class Program : public platform::EventSink {
 public:
  // random: the generator to use; the program's own when null (tests inject their own).
  explicit Program(platform::Platform& platform, std::unique_ptr<RandomSource> random = nullptr);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The hidden work form's Load: the whole start-up.
  void Start();

  void OnTimer(platform::TimerId timer) override;
  void OnMouseDown(platform::WindowId window, int button, int shift, float x, float y) override;

  // A menu command as the popup menu reports it. Commands chosen while another handler of the
  // program is still running (inside one of its yields) are held back and run, in the order
  // chosen, once that handler has returned, so that nothing replaces the characters or the
  // frames under a running start-up, spawn, folder switch or animation step.
  void ChooseCommand(int command);

  platform::Platform& Platform() { return platform_; }
  RandomSource& Random() { return *random_; }
  void Reseed() { random_->Reseed(platform_.ClockTicks()); }
  // A message box with an OK button, then (for the fatal ones) the end of the program.
  void Message(const std::string& text, platform::MessageIcon icon);
  [[noreturn]] void Fatal(const std::string& text, platform::MessageIcon icon);

  // The picture store, created when first used (element 0 exists from then on).
  frmView& PictureStore();
  void UnloadPictureStore();

  // ---- the program's globals
  std::vector<std::shared_ptr<frmView>> gViews;  // entry i of the program is gViews[i - 1]
  std::string gMoveMode;
  std::string gLocationMode;
  std::string gCharCountText;
  std::string gCurrentFolder;
  std::int32_t gFrameCount = 0;
  // Pixels, as drawn, of the frames loaded since gFrameCount was 0.
  std::int64_t frameTablePixels = 0;
  std::array<std::int32_t, kMaxFrames> gFrameWidth{};
  std::array<std::int32_t, kMaxFrames> gFrameHeight{};
  std::unique_ptr<std::array<FrameRegionRecord, kMaxFrames>> gFrameRegionStore;
  std::array<FrameRegionRecord, kMaxFrames>& gFrameRegion() { return *gFrameRegionStore; }
  std::array<ControlRegionRecord, 2> gControlRegion{};

  WorkForm frmWork;
  frmMenu menu;
  ControlForm frmControl;
  std::shared_ptr<frmView> pictureStore;
  std::string programFolder;

  // How many of the program's handlers are on the stack (nested through yields).
  int HandlerDepth() const { return handlerDepth_; }
  std::size_t HeldCommands() const { return held_.size(); }

 private:
  class HandlerScope;
  void RunCommand(int command);
  void RunHeldCommands();

  platform::Platform& platform_;
  std::unique_ptr<RandomSource> random_;
  int handlerDepth_ = 0;
  std::deque<int> held_;
};

}  // namespace wisplet
