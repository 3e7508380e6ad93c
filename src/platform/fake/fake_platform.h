// A deterministic in-memory window system for tests: a virtual clock drives the timers, every
// window's place, size, shape and picture is recorded, modal boxes are recorded and answered
// by the test, and ending the program unwinds to the test so it can inspect the state.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/region_data.h"

namespace wisplet::fake {

// Thrown by EndProgram; FakePlatform::Run and RunFor catch it.
struct ProgramEnded {};

struct FakeWindow {
  platform::WindowKind kind = platform::WindowKind::Character;
  int left = 0, top = 0, width = 0, height = 0;  // pixels
  bool visible = false;
  bool topmost = false;
  bool destroyed = false;
  bool hasShape = false;
  std::vector<platform::RegionRectPx> shape;
  std::shared_ptr<platform::Picture> picture;
  int moves = 0;  // times its place or size was set
};

class FakePicture : public platform::Picture {
 public:
  FakePicture(int width, int height, std::string source)
      : width_(width), height_(height), source_(std::move(source)) {}
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  const std::string& Source() const { return source_; }

 private:
  int width_, height_;
  std::string source_;
};

struct RecordedMessage {
  std::string title, text;
  platform::MessageIcon icon = platform::MessageIcon::None;
  std::uint64_t atMs = 0;
};

struct DragStep {
  int dx = 0, dy = 0;  // pixels the pointer moves
  std::uint64_t ms = 0;  // virtual time that passes before the move
};

class FakeDialog;

class FakePlatform : public platform::Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  // ---- what the test sets up
  void SetProgramFolder(std::string folder) { programFolder_ = std::move(folder); }
  void SetScreenPixels(int width, int height) { screenW_ = width; screenH_ = height; }
  void SetTwipsPerPixel(float x, float y) { tppX_ = x; tppY_ = y; }
  void SetSystemMetric(int index, int value) { metrics_[index] = value; }
  // The scale a high-DPI backend would draw at; the fake itself records pixels unscaled.
  void SetDrawingScale(int scale) { drawingScale_ = scale; }
  // Decoding returns these pixels (0x00BBGGRR) for path; any other path fails to decode.
  void RegisterPicture(const std::string& path, int width, int height,
                       std::vector<std::uint32_t> pixels);
  void RegisterTooLarge(const std::string& path);
  void SetYieldCostMs(std::uint64_t ms) { yieldCostMs_ = ms; }
  // Runs at every yield, before the pending events are delivered.
  std::function<void()> onYield;
  // Answers each popup menu with a command number, or none; the entries are those shown.
  std::function<std::optional<int>(const std::vector<platform::MenuEntry>&)> onMenu;
  // Called while a message box is open; it closes when this returns.
  std::function<void(const RecordedMessage&)> onMessage;
  // Called while the version dialog is open; it closes when this returns.
  std::function<void(FakeDialog&)> onDialog;
  // The next move loop moves the window along these steps, then the button is released;
  // onDragStep runs after each step's move, inside the loop.
  std::function<void()> onDragStep;
  void ScriptDrag(std::vector<DragStep> steps) { drag_ = std::move(steps); }
  // The frame a window manager puts around a dialog, in pixels (added to its outer size).
  void SetDialogFrame(int extraWidth, int extraHeight) { dialogFrameW_ = extraWidth; dialogFrameH_ = extraHeight; }
  void FailNextSetWindowRegion() { failSetRegion_ = true; }
  // Off for long runs: then nothing is kept as history, neither the log, nor the menus shown,
  // nor the record of a destroyed window (Window() gives null for it).
  void SetLogging(bool on) { logging_ = on; }

  // ---- driving the program
  // Runs fn; true if the program ended inside it. May be called again from inside a handler
  // or a modal callback (a nested event loop); the end of the program unwinds all of them.
  bool Run(const std::function<void()>& fn);
  // The event loop for ms of virtual time; false if the program ended. Nested calls (from a
  // message box or dialog callback) run the timers the open box lets through.
  bool RunFor(std::uint64_t ms);
  // A mouse press delivered now, as the event loop would; false if a modal box swallowed it.
  bool PressMouse(platform::WindowId window, int button, float xTwips = 0, float yTwips = 0);
  // A press delivered at the next yield or event-loop pass.
  void QueuePress(platform::WindowId window, int button);

  // ---- what the test inspects
  std::uint64_t NowMs() const { return nowMs_; }
  bool Ended() const { return ended_; }
  // The exit status EndProgram was given.
  int ExitStatus() const { return exitStatus_; }
  // The lines ReportProblem was given, in order.
  const std::vector<std::string>& Problems() const { return problems_; }
  const FakeWindow* Window(platform::WindowId id) const;
  std::vector<platform::WindowId> LiveWindows(platform::WindowKind kind) const;
  const std::vector<RecordedMessage>& Messages() const { return messages_; }
  const std::vector<std::vector<platform::MenuEntry>>& MenusShown() const { return menus_; }
  bool TimerEnabled(platform::TimerId id) const;
  int TimerInterval(platform::TimerId id) const;
  std::optional<std::uint64_t> TimerDue(platform::TimerId id) const;
  std::size_t LiveTimerCount() const;
  int ModalDepth() const { return modalDepth_; }
  std::size_t YieldCount() const { return yields_; }
  std::size_t DecodeCount() const { return decodes_; }
  // Every operation the program asked for, in order ("yield", "region 3", "picture 3",
  // "timer 2 250 on", "move 3 7680 5760 480 480", "topmost 3", "show 3", ...).
  std::vector<std::string>& Log() { return log_; }

  // ---- platform::Platform
  void SetEventSink(platform::EventSink* sink) override { sink_ = sink; }
  platform::WindowId CreateWindow(platform::WindowKind kind) override;
  void DestroyWindow(platform::WindowId window) override;
  void MoveWindow(platform::WindowId window, double left, double top, double width,
                  double height) override;
  void SetLeft(platform::WindowId window, double left) override;
  void SetTop(platform::WindowId window, double top) override;
  void SetWidth(platform::WindowId window, double width) override;
  void SetHeight(platform::WindowId window, double height) override;
  double Left(platform::WindowId window) override;
  double Top(platform::WindowId window) override;
  double Width(platform::WindowId window) override;
  double Height(platform::WindowId window) override;
  void ShowWindow(platform::WindowId window) override;
  std::unique_ptr<platform::Region> CreateRegion(const std::uint8_t* record,
                                                 std::uint32_t byteCount) override;
  bool SetWindowRegion(platform::WindowId window, std::unique_ptr<platform::Region> region) override;
  void SetWindowPicture(platform::WindowId window, std::shared_ptr<platform::Picture> picture) override;
  bool SetTopmost(platform::WindowId window) override;
  void RunMoveLoop(platform::WindowId window) override;
  platform::TimerId CreateTimer() override;
  void DestroyTimer(platform::TimerId timer) override;
  void SetTimer(platform::TimerId timer, int intervalMs, bool enabled) override;
  void DoEvents() override;
  int RunEventLoop() override;
  using platform::Platform::EndProgram;
  [[noreturn]] void EndProgram(int exitStatus) override;
  void ReportProblem(const std::string& line) override;
  std::optional<int> PopupMenu(const std::vector<platform::MenuEntry>& entries) override;
  void ShowMessage(const std::string& title, const std::string& text,
                   platform::MessageIcon icon) override;
  std::unique_ptr<platform::Dialog> CreateDialog(const platform::DialogModel& model) override;
  platform::DecodedPicture DecodePicture(const std::string& path) override;
  std::shared_ptr<platform::Picture> LoadBuiltinPicture(platform::BuiltinPicture which) override;
  float ScreenWidth() override { return static_cast<float>(screenW_ * static_cast<double>(tppX_)); }
  float ScreenHeight() override { return static_cast<float>(screenH_ * static_cast<double>(tppY_)); }
  float TwipsPerPixelX() override { return tppX_; }
  float TwipsPerPixelY() override { return tppY_; }
  int GetSystemMetrics(int index) override;
  int DrawingScale() override { return drawingScale_; }
  std::string ProgramFolder() override { return programFolder_; }
  std::vector<std::string> ListSubfolders(const std::string& folder) override;
  std::vector<std::string> ListFiles(const std::string& folder, const std::string& patterns) override;
  std::uint64_t ClockTicks() override;

 private:
  friend class FakeDialog;
  struct Timer {
    int interval = 0;
    bool enabled = false;
    std::uint64_t due = 0;
    std::uint64_t armedSeq = 0;
  };
  struct Registered {
    platform::DecodeStatus status = platform::DecodeStatus::Ok;
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
  };

  FakeWindow& Get(platform::WindowId id);
  int ToPixels(double twips, float tpp) const;
  void Note(std::string entry);
  void Arm(Timer& timer);
  // Fires due timers and queued presses up to `until`, advancing the clock.
  void Pump(std::uint64_t until);
  bool FireNextDue(std::uint64_t until);
  void DeliverQueued();
  void EnterModal();
  void LeaveModal();

  platform::EventSink* sink_ = nullptr;
  std::map<platform::WindowId, FakeWindow> windows_;
  std::map<platform::TimerId, Timer> timers_;
  std::map<std::string, Registered> pictures_;
  std::map<int, int> metrics_;
  std::vector<RecordedMessage> messages_;
  std::vector<std::vector<platform::MenuEntry>> menus_;
  std::vector<std::string> log_;
  std::deque<std::pair<platform::WindowId, int>> queuedPresses_;
  std::vector<DragStep> drag_;
  std::string programFolder_;
  platform::WindowId nextWindow_ = 1;
  platform::TimerId nextTimer_ = 1;
  std::uint64_t nowMs_ = 0;
  std::uint64_t armSeq_ = 0;
  std::uint64_t clockReads_ = 0;
  std::uint64_t yieldCostMs_ = 0;
  std::size_t yields_ = 0;
  std::size_t decodes_ = 0;
  int screenW_ = 1024, screenH_ = 768;
  float tppX_ = 15, tppY_ = 15;
  int drawingScale_ = 1;
  int dialogFrameW_ = 0, dialogFrameH_ = 0;
  int modalDepth_ = 0;
  int runDepth_ = 0;
  bool ended_ = false;
  int exitStatus_ = -1;
  std::vector<std::string> problems_;
  bool failSetRegion_ = false;
  bool logging_ = true;
};

// The version dialog as the fake shows it.
class FakeDialog : public platform::Dialog {
 public:
  FakeDialog(FakePlatform& owner, platform::DialogModel model)
      : owner_(owner), model_(std::move(model)) {}
  float OuterWidth() override;
  float OuterHeight() override;
  void SetLeft(float twips) override { left_ = twips; }
  void SetTop(float twips) override { top_ = twips; }
  void ShowModal() override;

  const platform::DialogModel& Model() const { return model_; }
  std::optional<float> LeftSet() const { return left_; }
  std::optional<float> TopSet() const { return top_; }

 private:
  FakePlatform& owner_;
  platform::DialogModel model_;
  std::optional<float> left_, top_;
};

}  // namespace wisplet::fake
