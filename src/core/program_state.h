// The program's state: its globals, the frame table, the forms and their timers, and the
// services every handler reaches through it (the platform, the random generator, messages).
// The program at the top completes it with start-up and the dispatch of events and commands.
#pragma once

#include <array>
#include <cstdint>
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
// The pixels all frames of a folder may hold together (128 MB of 32-bit pixels): frames beyond
// it are skipped, so that a folder of files declaring huge canvases cannot eat the machine.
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

class ProgramState {
 public:
  ProgramState(const ProgramState&) = delete;
  ProgramState& operator=(const ProgramState&) = delete;

  platform::Platform& Platform() { return platform_; }
  RandomSource& Random() { return *random_; }
  void Reseed() { random_->Reseed(platform_.ClockTicks()); }
  // A message box with an OK button, then (for the fatal ones) the end of the program.
  void Message(const std::string& text, platform::MessageIcon icon);
  [[noreturn]] void Fatal(const std::string& text, platform::MessageIcon icon);
  // A start-up that has nothing to show: problem, one line naming what is missing, goes to
  // the terminal; the message box shows text; the program ends with the failure status.
  [[noreturn]] void FailStart(const std::string& text, const std::string& problem);

  // The picture store, created when first used (element 0 exists from then on).
  frmView& PictureStore();
  // The picture store's picture array, for the code that fills it by frame number.
  std::vector<std::shared_ptr<platform::Picture>>& StorePictures();
  void UnloadPictureStore();

  // ---- the program's globals
  std::vector<std::shared_ptr<frmView>> gViews;  // entry i of the program is gViews[i - 1]
  std::string gMoveMode;
  std::string gLocationMode;
  std::string gCharCountText;
  // The current character folder's name as the system stores it (its favourites item's
  // Folder, not its caption): every path into the folder is built from it.
  std::string gCurrentFolder;
  std::int32_t gFrameCount = 0;
  // Pixels of the frames loaded since gFrameCount was 0, as drawn (times the drawing scale²).
  std::int64_t frameTablePixels = 0;
  std::array<std::int32_t, kMaxFrames> gFrameWidth{};
  std::array<std::int32_t, kMaxFrames> gFrameHeight{};
  using FrameRegionTable = std::array<FrameRegionRecord, kMaxFrames>;
  // Zero from the start, as every record must be, yet taken from fresh pages of the system's,
  // so that memory is used only where a frame's rectangles are written: a frame fills a few
  // hundred of a record's 2,049 slots.
  struct FreeTable {
    void operator()(FrameRegionTable* table) const;
  };
  std::unique_ptr<FrameRegionTable, FreeTable> gFrameRegionStore;
  FrameRegionTable& gFrameRegion() { return *gFrameRegionStore; }
  std::array<ControlRegionRecord, 2> gControlRegion{};

  WorkForm frmWork;
  frmMenu menu;
  ControlForm frmControl;
  std::shared_ptr<frmView> pictureStore;
  std::string programFolder;

 protected:
  // Only the whole program is made; it also takes the windows down, in its own order.
  // random: the generator to use; the program's own when null (tests inject their own).
  ProgramState(platform::Platform& platform, std::unique_ptr<RandomSource> random);
  ~ProgramState() = default;

 private:
  platform::Platform& platform_;
  std::unique_ptr<RandomSource> random_;
};

}  // namespace wisplet
