// The in-memory window system: windows and timers in maps, a virtual clock, scripted input.
#include "platform/fake/fake_platform.h"

#include <cmath>
#include <stdexcept>

#include "platform/host/host.h"

namespace wisplet::fake {
namespace {

// Simulates a window system in memory, so that a test decides when time passes and what the user
// does. Pump is the core: it fires due timers in order, delivers queued presses between them and
// moves the virtual clock on; RunFor, DoEvents and RunMoveLoop go through it. While modalDepth_ is
// above zero presses are held back, but timers still fire. EndProgram throws ProgramEnded, which
// unwinds the nested handlers up to the outermost Run.
class FakeRegion : public platform::Region {
 public:
  explicit FakeRegion(std::vector<platform::RegionRectPx> rects) : rects(std::move(rects)) {}
  std::vector<platform::RegionRectPx> rects;
};

// Twips to pixels as a window system that stores pixels does it: nearest, ties to even.
int RoundHalfEven(double value) {
  // 2.5 gives 2 and 3.5 gives 4. Below zero, -2.5 has the floor -3, which is odd, so the result is
  // -2; fmod returns -1 there, hence the test against zero rather than one.
  const double down = std::floor(value);
  const double diff = value - down;
  double result = down;
  if (diff > 0.5 || (diff == 0.5 && std::fmod(down, 2.0) != 0.0)) result = down + 1;
  return static_cast<int>(result);
}

}  // namespace

FakePlatform::FakePlatform() = default;
FakePlatform::~FakePlatform() = default;

void FakePlatform::RegisterPicture(const std::string& path, int width, int height,
                                   std::vector<std::uint32_t> pixels) {
  // A picture of zero size with no pixels passes this check; DecodePicture then reports it as
  // unreadable.
  if (pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
    throw std::invalid_argument("pixel count does not match the picture's size");
  }
  pictures_[path] = Registered{platform::DecodeStatus::Ok, width, height, std::move(pixels)};
}

void FakePlatform::RegisterTooLarge(const std::string& path) {
  pictures_[path] = Registered{platform::DecodeStatus::TooLarge, 0, 0, {}};
}

bool FakePlatform::Run(const std::function<void()>& fn) {
  if (ended_) return false;
  // Counts nested calls. With one Run inside another, the inner catch takes the depth from 2 to 1
  // and throws on; the outer one reaches 0 and returns true.
  ++runDepth_;
  try {
    fn();
  } catch (const ProgramEnded&) {
    // Only the outermost run stops the unwinding: the end must leave every handler.
    if (--runDepth_ > 0) throw;
    return true;
  }
  --runDepth_;
  return false;
}

bool FakePlatform::RunFor(std::uint64_t ms) {
  return !Run([&] { Pump(nowMs_ + ms); });
}

bool FakePlatform::PressMouse(platform::WindowId window, int button, float xTwips, float yTwips) {
  if (modalDepth_ > 0 || sink_ == nullptr) return false;
  const auto it = windows_.find(window);
  if (it == windows_.end() || it->second.destroyed || !it->second.visible) return false;
  // Noted before the handler runs, so the press stands in the log ahead of whatever it causes. The
  // iterator is not used after the call, as the handler may destroy the window.
  Note("press " + std::to_string(window) + " " + std::to_string(button));
  sink_->OnMouseDown(window, button, 0, xTwips, yTwips);
  return true;
}

// The window is not checked until delivery; a press on one that is gone or hidden by then is
// dropped.
void FakePlatform::QueuePress(platform::WindowId window, int button) {
  queuedPresses_.emplace_back(window, button);
}

// The pointer survives the creation of other windows, as map elements do not move. With logging
// on, a destroyed window is still found, with destroyed set; with logging off, destroying it
// leaves the pointer dangling.
const FakeWindow* FakePlatform::Window(platform::WindowId id) const {
  const auto it = windows_.find(id);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<platform::WindowId> FakePlatform::LiveWindows(platform::WindowKind kind) const {
  std::vector<platform::WindowId> ids;
  // Ids are handed out in rising order, so the result lists the windows from oldest to newest.
  for (const auto& [id, window] : windows_) {
    if (!window.destroyed && window.kind == kind) ids.push_back(id);
  }
  return ids;
}

bool FakePlatform::TimerEnabled(platform::TimerId id) const {
  const auto it = timers_.find(id);
  return it != timers_.end() && it->second.enabled;
}

int FakePlatform::TimerInterval(platform::TimerId id) const {
  const auto it = timers_.find(id);
  return it == timers_.end() ? 0 : it->second.interval;
}

std::optional<std::uint64_t> FakePlatform::TimerDue(platform::TimerId id) const {
  const auto it = timers_.find(id);
  // A stopped timer keeps its last due time, which means nothing until it is armed again, so it is
  // not reported.
  if (it == timers_.end() || !it->second.enabled || it->second.interval <= 0) return std::nullopt;
  return it->second.due;
}

std::size_t FakePlatform::LiveTimerCount() const { return timers_.size(); }

// Destroyed windows still pass here while logging keeps their records. Once erased, or for an
// unknown id, the call throws, so a program that uses a dead window shows up in the test.
FakeWindow& FakePlatform::Get(platform::WindowId id) {
  const auto it = windows_.find(id);
  if (it == windows_.end()) throw std::logic_error("no such window");
  return it->second;
}

// At 15 twips per pixel, 1000 twips give 66.67 and so 67 pixels; 37.5 twips give exactly 2.5 and
// so 2.
int FakePlatform::ToPixels(double twips, float tpp) const {
  return RoundHalfEven(twips / static_cast<double>(tpp));
}

void FakePlatform::Note(std::string entry) {
  if (logging_) log_.push_back(std::move(entry));
}

platform::WindowId FakePlatform::CreateWindow(platform::WindowKind kind) {
  const platform::WindowId id = nextWindow_++;
  windows_[id].kind = kind;
  Note("create " + std::to_string(id));
  return id;
}

void FakePlatform::DestroyWindow(platform::WindowId window) {
  auto it = windows_.find(window);
  if (it == windows_.end()) return;
  if (!logging_) {
    // A long run keeps no history, so windows come and go without a trace.
    windows_.erase(it);
    return;
  }
  it->second.destroyed = true;
  it->second.visible = false;
  // The record stays for the test to inspect, but its share in the picture is let go.
  it->second.picture.reset();
  Note("destroy " + std::to_string(window));
}

void FakePlatform::MoveWindow(platform::WindowId window, double left, double top, double width,
                              double height) {
  FakeWindow& w = Get(window);
  w.left = ToPixels(left, tppX_);
  w.top = ToPixels(top, tppY_);
  w.width = ToPixels(width, tppX_);
  w.height = ToPixels(height, tppY_);
  ++w.moves;
  Note("move " + std::to_string(window) + " " + std::to_string(w.left) + " " +
       std::to_string(w.top) + " " + std::to_string(w.width) + " " + std::to_string(w.height));
}

// Unlike MoveWindow, the setters of a single edge write no log entry.
void FakePlatform::SetLeft(platform::WindowId window, double left) {
  FakeWindow& w = Get(window);
  w.left = ToPixels(left, tppX_);
  ++w.moves;
}

void FakePlatform::SetTop(platform::WindowId window, double top) {
  FakeWindow& w = Get(window);
  w.top = ToPixels(top, tppY_);
  ++w.moves;
}

void FakePlatform::SetWidth(platform::WindowId window, double width) {
  Get(window).width = ToPixels(width, tppX_);
}

void FakePlatform::SetHeight(platform::WindowId window, double height) {
  Get(window).height = ToPixels(height, tppY_);
}

// These read back the stored pixels, not the twips that were set: at 15 twips per pixel, a left of
// 100 is stored as 7 pixels and comes back as 105.
double FakePlatform::Left(platform::WindowId window) { return Get(window).left * static_cast<double>(tppX_); }
double FakePlatform::Top(platform::WindowId window) { return Get(window).top * static_cast<double>(tppY_); }
double FakePlatform::Width(platform::WindowId window) { return Get(window).width * static_cast<double>(tppX_); }
double FakePlatform::Height(platform::WindowId window) { return Get(window).height * static_cast<double>(tppY_); }

void FakePlatform::ShowWindow(platform::WindowId window) {
  Get(window).visible = true;
  Note("show " + std::to_string(window));
}

std::unique_ptr<platform::Region> FakePlatform::CreateRegion(const std::uint8_t* record,
                                                             std::uint32_t byteCount) {
  Note("create-region " + std::to_string(byteCount));
  auto rects = platform::ParseRegionData(record, byteCount);
  if (!rects) {
    Note("region-invalid");
    return nullptr;
  }
  return std::make_unique<FakeRegion>(std::move(*rects));
}

bool FakePlatform::SetWindowRegion(platform::WindowId window,
                                   std::unique_ptr<platform::Region> region) {
  FakeWindow& w = Get(window);
  // Any refusal uses up the failure a test asked for, also one caused by a destroyed window or a
  // null region.
  if (failSetRegion_ || w.destroyed || region == nullptr) {
    failSetRegion_ = false;
    Note("region-refused " + std::to_string(window));
    return false;
  }
  // The cast relies on the region coming from this class's CreateRegion. The rectangles are copied
  // because the region is freed on return.
  w.shape = static_cast<FakeRegion&>(*region).rects;
  w.hasShape = true;
  Note("region " + std::to_string(window));
  return true;
}

void FakePlatform::SetWindowPicture(platform::WindowId window,
                                    std::shared_ptr<platform::Picture> picture) {
  Get(window).picture = std::move(picture);
  Note("picture " + std::to_string(window));
}

bool FakePlatform::SetTopmost(platform::WindowId window) {
  FakeWindow& w = Get(window);
  if (w.destroyed) return false;
  w.topmost = true;
  // Making a window topmost also shows it, without a separate "show" entry in the log.
  w.visible = true;
  Note("topmost " + std::to_string(window));
  return true;
}

void FakePlatform::RunMoveLoop(platform::WindowId window) {
  Note("moveloop " + std::to_string(window));
  std::vector<DragStep> steps;
  // Takes the script out of drag_ first, so that a later or nested move loop does not replay it.
  steps.swap(drag_);
  ++modalDepth_;  // the pointer is held: no other press can arrive
  // A destructor restores the depth even when a timer handler ends the program and the exception
  // passes through here.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{modalDepth_};
  for (const DragStep& step : steps) {
    // Each wait counts from the clock as it stands: steps of 100 and 50 ms begun at 0 move the
    // window at 100 and 150, unless a callback lets more time pass.
    Pump(nowMs_ + step.ms);
    // Looked up anew after every wait, since a handler run by Pump may have destroyed the window.
    FakeWindow& w = Get(window);
    w.left += step.dx;
    w.top += step.dy;
    if (onDragStep) onDragStep();
  }
  Note("drop " + std::to_string(window));
}

platform::TimerId FakePlatform::CreateTimer() {
  const platform::TimerId id = nextTimer_++;
  timers_[id] = Timer{};
  return id;
}

void FakePlatform::DestroyTimer(platform::TimerId timer) { timers_.erase(timer); }

// The interval must be above zero, which SetTimer checks first. The sequence number settles ties
// between timers due at the same moment.
void FakePlatform::Arm(Timer& timer) {
  timer.due = nowMs_ + static_cast<std::uint64_t>(timer.interval);
  timer.armedSeq = ++armSeq_;
}

void FakePlatform::SetTimer(platform::TimerId id, int intervalMs, bool enabled) {
  const auto it = timers_.find(id);
  if (it == timers_.end()) return;
  Timer& timer = it->second;
  const bool wasRunning = timer.enabled && timer.interval > 0;
  const bool intervalChanged = timer.interval != intervalMs;
  timer.interval = intervalMs;
  timer.enabled = enabled;
  const bool running = enabled && intervalMs > 0;
  // Repeating the same settings does not restart a countdown. A 250 ms timer armed at 0 and set to
  // 250 again at 100 is still due at 250; set to 300 instead, it is due at 400.
  if (running && (!wasRunning || intervalChanged)) Arm(timer);
  Note("timer " + std::to_string(id) + " " + std::to_string(intervalMs) + (enabled ? " on" : " off"));
}

bool FakePlatform::FireNextDue(std::uint64_t until) {
  platform::TimerId best = 0;
  const Timer* bestTimer = nullptr;
  for (const auto& [id, timer] : timers_) {
    if (!timer.enabled || timer.interval <= 0 || timer.due > until) continue;
    // The earliest due time wins; among equals, the timer armed first does.
    if (bestTimer == nullptr || timer.due < bestTimer->due ||
        (timer.due == bestTimer->due && timer.armedSeq < bestTimer->armedSeq)) {
      best = id;
      bestTimer = &timer;
    }
  }
  if (bestTimer == nullptr) return false;
  // The clock jumps to the due time so that the handler sees the moment its timer fired, and it
  // never moves back.
  if (bestTimer->due > nowMs_) nowMs_ = bestTimer->due;
  // A periodic timer counts on from the moment it fired; a handler that switches it off and
  // on again restarts the countdown from its own end.
  Timer& timer = timers_[best];
  // Rearmed before the handler is called, so that the handler's own SetTimer or DestroyTimer has
  // the last word. The timer is not touched afterwards, as it may be gone.
  timer.due = nowMs_ + static_cast<std::uint64_t>(timer.interval);
  timer.armedSeq = ++armSeq_;
  if (sink_ != nullptr) sink_->OnTimer(best);
  return true;
}

void FakePlatform::DeliverQueued() {
  while (!queuedPresses_.empty() && modalDepth_ == 0) {
    const auto [window, button] = queuedPresses_.front();
    // Removed before delivery, because the handler may yield and run this loop again; the same
    // press would otherwise arrive twice.
    queuedPresses_.pop_front();
    PressMouse(window, button);
  }
}

void FakePlatform::Pump(std::uint64_t until) {
  DeliverQueued();
  while (FireNextDue(until)) DeliverQueued();
  // A handler that ran a nested loop may have taken the clock past this limit already; it is then
  // left alone.
  if (nowMs_ < until) nowMs_ = until;
  DeliverQueued();
}

void FakePlatform::DoEvents() {
  ++yields_;
  Note("yield");
  if (onYield) onYield();
  // With the default cost of 0 the clock stands still, and only presses and timers already due are
  // handled.
  Pump(nowMs_ + yieldCostMs_);
}

int FakePlatform::RunEventLoop() {
  throw std::logic_error("the fake backend is driven by RunFor");
}

void FakePlatform::EndProgram(int exitStatus) {
  // The state is set before the throw, so the test can read it once Run has returned.
  ended_ = true;
  exitStatus_ = exitStatus;
  Note("end");
  throw ProgramEnded{};
}

void FakePlatform::ReportProblem(const std::string& line) {
  problems_.push_back(line);
  Note("problem");
}

void FakePlatform::EnterModal() { ++modalDepth_; }
void FakePlatform::LeaveModal() { --modalDepth_; }

std::optional<int> FakePlatform::PopupMenu(const std::vector<platform::MenuEntry>& entries) {
  if (logging_) menus_.push_back(entries);
  Note("menu");
  if (!onMenu) return std::nullopt;
  return onMenu(entries);
}

void FakePlatform::ShowMessage(const std::string& title, const std::string& text,
                               platform::MessageIcon icon) {
  // Kept even with logging off, unlike the menus shown.
  messages_.push_back(RecordedMessage{title, text, icon, nowMs_});
  Note("message " + text);
  EnterModal();
  // Closes the box on every way out, including the end of the program inside the callback.
  struct Leave {
    FakePlatform& p;
    ~Leave() { p.LeaveModal(); }
  } leave{*this};
  if (onMessage) onMessage(messages_.back());
}

std::unique_ptr<platform::Dialog> FakePlatform::CreateDialog(const platform::DialogModel& model) {
  Note("dialog");
  // The dialog refers back to this platform and must not outlive it.
  return std::make_unique<FakeDialog>(*this, model);
}

platform::DecodedPicture FakePlatform::DecodePicture(const std::string& path) {
  // Counts every attempt, failed ones included.
  ++decodes_;
  platform::DecodedPicture result;
  const auto it = pictures_.find(path);
  if (it == pictures_.end()) return result;
  const Registered& reg = it->second;
  result.status = reg.status;
  if (reg.status != platform::DecodeStatus::Ok) return result;
  if (reg.width <= 0 || reg.height <= 0) {
    result.status = platform::DecodeStatus::Unreadable;
    return result;
  }
  result.width = reg.width;
  result.height = reg.height;
  // Copied rather than moved, so the same path can be decoded again.
  result.pixels = reg.pixels;
  result.picture = std::make_shared<FakePicture>(reg.width, reg.height, path);
  return result;
}

std::shared_ptr<platform::Picture> FakePlatform::LoadBuiltinPicture(platform::BuiltinPicture which) {
  if (which == platform::BuiltinPicture::ControlFace) {
    return std::make_shared<FakePicture>(16, 16, "builtin:face");
  }
  return std::make_shared<FakePicture>(32, 32, "builtin:icon");
}

int FakePlatform::GetSystemMetrics(int index) {
  // A value set by the test takes precedence, even over the screen height used for
  // SM_CYFULLSCREEN.
  const auto it = metrics_.find(index);
  if (it != metrics_.end()) return it->second;
  if (index == platform::SM_CYFULLSCREEN) return screenH_;
  return 0;
}

// Folder listings come from the host functions, not from the registered pictures.
std::vector<std::string> FakePlatform::ListSubfolders(const std::string& folder) {
  return host::ListSubfolders(folder);
}

std::vector<std::string> FakePlatform::ListFiles(const std::string& folder,
                                                 const std::string& patterns) {
  return host::ListFiles(folder, patterns);
}

// If the third reading is made at 5 ms, it gives 5003000. The count of readings is not reset as
// time passes, so later readings are always larger.
std::uint64_t FakePlatform::ClockTicks() {
  // Virtual time in nanoseconds; successive readings within one virtual millisecond still
  // differ, as a high-resolution clock's do.
  return nowMs_ * 1000000ULL + (++clockReads_) * 1000ULL;
}

float FakeDialog::OuterWidth() {
  // The client size is rounded to whole pixels before the frame is added: 1000 twips at 15 per
  // pixel make 67 pixels, and with a frame of 8 the outer width is 75 pixels, or 1125 twips.
  const double clientPx = std::round(model_.clientWidth / static_cast<double>(owner_.tppX_));
  return static_cast<float>((clientPx + owner_.dialogFrameW_) * owner_.tppX_);
}

float FakeDialog::OuterHeight() {
  const double clientPx = std::round(model_.clientHeight / static_cast<double>(owner_.tppY_));
  return static_cast<float>((clientPx + owner_.dialogFrameH_) * owner_.tppY_);
}

void FakeDialog::ShowModal() {
  owner_.Note("dialog-shown");
  // Presses are held back while the callback runs, but timers fire if it calls RunFor. The guard
  // below lowers the depth again even if the program ends in there.
  owner_.EnterModal();
  struct Leave {
    FakePlatform& p;
    ~Leave() { p.LeaveModal(); }
  } leave{owner_};
  if (owner_.onDialog) owner_.onDialog(*this);
}

}  // namespace wisplet::fake
