// The backend's connection, its loop and timers, the screen's metrics, the pictures and the
// host services it passes on.
#include "platform/wayland/wayland_platform.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>

#include "assets/builtin_pictures.h"
#include "platform/drawn/drawing.h"
#include "platform/host/host.h"
#include "platform/host/terminal.h"

namespace wisplet::platform::wayland {

int ChooseWaylandScale(const DesktopSettings& settings, bool fractional, std::int32_t modeWidth,
                       std::int32_t logicalWidth, std::int32_t integerScale) {
  double scale = std::max(1, integerScale);
  if (fractional && modeWidth > 0 && logicalWidth > 0) {
    // The logical size is the mode over the scale rounded to a whole pixel (1366 at 150 % is
    // 911 wide, 1.4995): the ratio is brought back to the steps of 1/120 that fractional
    // scales come in.
    constexpr double kSteps = 120;
    scale = std::round(static_cast<double>(modeWidth) / logicalWidth * kSteps) / kSteps;
  }
  // The X11 rule rounds DPI / 96 the same way: 96 DPI per unit of scale.
  return ChooseDrawingScale(settings, scale * 96.0);
}

int ChooseOutputScale(const DesktopSettings& settings, bool fractional, const Output* output) {
  // Outputs rotated a quarter turn have their mode across: the longer sides are compared.
  std::int32_t mode = 0, logical = 0, integer = 1;
  if (output != nullptr) {
    mode = std::max(output->modeWidth, output->modeHeight);
    logical = std::max(output->logical.width, output->logical.height);
    integer = output->scale;
  }
  return ChooseWaylandScale(settings, fractional, mode, logical, integer);
}

WaylandPlatform::WaylandPlatform(std::unique_ptr<Display> display, const DesktopSettings& settings,
                                 std::string programFolder)
    : display_(std::move(display)),
      settings_(settings),
      programFolder_(programFolder.empty() ? host::ExecutableFolder() : std::move(programFolder)) {
  display_->SetPointerListener(this);
  RefreshLayout();
  RefreshScale();
  if (!buffers_) buffers_ = std::make_unique<BufferMaker>(display_->Shm(), scale_);
  // Held with the program's timers: while the characters stand aside, an answered frame
  // callback brings them back, not a look.
  coverCheckTimer_ = timers_.Create([this](int) { CheckCovered(); }, true);
  // Rides on the characters' wake-ups rather than waking the program itself.
  constexpr int kCoverCheckSlackMs = 250;
  timers_.SetSlack(coverCheckTimer_, kCoverCheckSlackMs);
  if (!settings_.showOverFullScreen)
    timers_.Set(coverCheckTimer_, kCoverCheckMs, true, linux_desktop::TimerTable::NowNs());
  // KWin's work area is looked at again now and then (held while the characters stand aside,
  // riding on their wake-ups); sway's layer surface is told of every panel.
  if (!display_->Wlroots()) {
    areaTimer_ = timers_.Create([this](int) { RemeasureArea(); }, true);
    timers_.SetSlack(areaTimer_, kAreaCheckMs / 2);
    timers_.Set(areaTimer_, kAreaCheckMs, true, linux_desktop::TimerTable::NowNs());
  }
  blank_ = std::make_shared<WaylandPicture>(0, 0, std::vector<std::uint32_t>{});
}

WaylandPlatform::~WaylandPlatform() {
  if (dragSync_ != nullptr) wl_callback_destroy(dragSync_);
  DropAreaProbe();
  for (auto& [id, w] : windows_) DropSurface(w);
  windows_.clear();
  DropCharacterLayer();
  DropInputRegions();
  parsedRecords_.clear();
  blank_.reset();
  buffers_.reset();
}

void WaylandPlatform::Lost() {
  // The compositor is gone: the program ends on the spot, as when the X connection is lost;
  // nothing is saved or written on the way out.
  ::_exit(1);
}

const Output* WaylandPlatform::Primary() const {
  for (const auto& o : display_->Outputs())
    if (o->name == primaryName_) return o.get();
  return nullptr;
}

void WaylandPlatform::RefreshLayout() {
  const MonitorLayout before = layout_;
  DesktopReport report = display_->Report();
  ApplyWorkArea(report);
  layout_ = ChooseLayout(report);
  const Output* primary = display_->OutputAt(layout_.primary);
  const std::uint32_t name = primary == nullptr ? 0 : primary->name;
  const bool newPrimary = name != primaryName_;
  primaryName_ = name;
  if (!newPrimary && primary != nullptr) KeepPlacesAtNewScale(before.primary, *primary);
  primaryModeWidth_ = primary == nullptr ? 0 : primary->modeWidth;
  primaryModeHeight_ = primary == nullptr ? 0 : primary->modeHeight;
  // The work area is measured on the primary: a new one has its own, the full output until
  // its probe is told.
  if (newPrimary || area_.output != primaryName_) {
    DropAreaProbe();
    layout_ = ChooseLayout(display_->Report());
  }
  MakeAreaProbe();
  // The windows keep their places on the desktop; what stood on an output that went away is
  // brought just inside the primary.
  for (auto& [id, w] : windows_) {
    ScreenRect place{before.primary.x + w.x, before.primary.y + w.y, w.width, w.height};
    if (const std::optional<ScreenRect> rescued = RescuePlace(place, before, layout_)) place = *rescued;
    // A layer surface shows on its own output alone: a window that the change left off the
    // primary (on another output, say) comes just inside it, or it could not be seen.
    const ScreenRect& p = layout_.primary;
    if (!before.primary.Empty() && !p.Empty() && !p.Overlaps(place)) {
      place.x = static_cast<std::int32_t>(std::max<std::int64_t>(p.x, std::min<std::int64_t>(place.x, p.Right() - place.width)));
      place.y = static_cast<std::int32_t>(std::max<std::int64_t>(p.y, std::min<std::int64_t>(place.y, p.Bottom() - place.height)));
    }
    w.x = place.x - layout_.primary.x;
    w.y = place.y - layout_.primary.y;
    Touch(w);
    // A layer surface belongs to one output: on a new primary it is made afresh (and one
    // that waited for an output at all is made now).
    if (newPrimary || w.surface == nullptr) {
      DropSurface(w);
      if (w.shown) MakeSurface(id, w);
    }
  }
}

void WaylandPlatform::KeepPlacesAtNewScale(const ScreenRect& before, const Output& primary) {
  // The same pixels of the output at a new scale: its logical size changed, its mode did not.
  const ScreenRect now = primary.Place();
  if (primary.modeWidth != primaryModeWidth_ || primary.modeHeight != primaryModeHeight_ ||
      before.width <= 0 || before.height <= 0 || (now.width == before.width && now.height == before.height))
    return;
  // Each window stays on the same spot of the output: its place in logical pixels follows the
  // logical size.
  const auto map = [](std::int32_t v, std::int32_t from, std::int32_t to) {
    return static_cast<std::int32_t>(std::lround(static_cast<double>(v) * to / from));
  };
  for (auto& [id, w] : windows_) {
    w.x = map(w.x, before.width, now.width);
    w.y = map(w.y, before.height, now.height);
  }
}

void WaylandPlatform::RefreshScale() {
  const Output* primary = Primary();
  // With no output there is nothing to draw on: the scale waits for the next one.
  if (primary == nullptr) return;
  const bool fractional = display_->OffersFractionalScale();
  const int scale = ChooseOutputScale(settings_, fractional, primary);
  const int drawn = ChooseOutputScale(DesktopSettings{}, fractional, primary);
  // The next menu or dialog is drawn for it (Drawing).
  drawnScale_ = drawn;
  if (scale == scale_ && buffers_) return;
  scale_ = scale;
  // Every window gets buffers of the new scale with its next commit (Send).
  buffers_ = std::make_unique<BufferMaker>(display_->Shm(), scale_);
  for (auto& [id, w] : windows_) Touch(w);
}

// ---- timers

TimerId WaylandPlatform::CreateTimer() {
  // The program's timers stand still while the characters are aside.
  return static_cast<TimerId>(timers_.Create(
      [this](int id) {
        if (sink_ != nullptr) sink_->OnTimer(static_cast<TimerId>(id));
      },
      true));
}

void WaylandPlatform::DestroyTimer(TimerId timer) { timers_.Destroy(static_cast<int>(timer)); }

void WaylandPlatform::SetTimer(TimerId timer, int intervalMs, bool enabled) {
  timers_.Set(static_cast<int>(timer), intervalMs, enabled, linux_desktop::TimerTable::NowNs());
}

// ---- the loop

int WaylandPlatform::DispatchPending() {
  const int handled = wl_display_dispatch_pending(display_->Raw());
  if (handled < 0) Lost();
  if (display_->TakeOutputsChanged()) {
    RefreshLayout();
    RefreshScale();
  }
  return handled;
}

void WaylandPlatform::Pass(int waitMs) {
  wl_display* d = display_->Raw();
  DispatchPending();
  DeliverPresses();
  // A yield right after a look at the socket (an animation step yields twice, woken by that
  // look) would only find it as it was: it runs what is due and looks again later. Its
  // requests wait for that look too, so that the steps of one wake-up go out together.
  if (waitMs == 0 && linux_desktop::TimerTable::NowNs() - lastLookNs_ < kLookGapNs) {
    timers_.FireDue(linux_desktop::TimerTable::NowNs(), kCoalesceNs);
    DeliverPresses();
    return;
  }
  Flush();
  // The events the flush or a handler read already are handled before the wait.
  while (wl_display_prepare_read(d) != 0) {
    DispatchPending();
    DeliverPresses();
    Flush();
  }
  pollfd fd{wl_display_get_fd(d), POLLIN, 0};
  // A full socket takes the rest once the compositor has read some.
  if (wl_display_flush(d) < 0) {
    if (errno != EAGAIN) {
      wl_display_cancel_read(d);
      Lost();
    }
    fd.events |= POLLOUT;
  }
  const std::int64_t now = linux_desktop::TimerTable::NowNs();
  std::int64_t wakeNs = waitMs < 0 ? -1 : now + waitMs * std::int64_t{1'000'000};
  const std::optional<std::int64_t> due = timers_.NextDue();
  if (due && (wakeNs < 0 || *due < wakeNs)) wakeNs = *due;
  int timeout = -1;
  if (wakeNs >= 0) {
    const std::int64_t waitNs = wakeNs - now;
    // Rounded up: woken early, the pass would find nothing due and sleep again.
    timeout = waitNs <= 0 ? 0
                          : static_cast<int>(std::min<std::int64_t>((waitNs + 999'999) / 1'000'000,
                                                                    std::numeric_limits<int>::max()));
  }
  if (WaitsForTimerAlone(WaitState((fd.events & POLLOUT) != 0, due, now))) {
    SleepThenRead(timeout);
  } else {
    if (::poll(&fd, 1, timeout) < 0 && errno != EINTR) {
      wl_display_cancel_read(d);
      Lost();
    }
    lastLookNs_ = linux_desktop::TimerTable::NowNs();
    if ((fd.revents & POLLIN) != 0) {
      if (wl_display_read_events(d) < 0) Lost();
    } else {
      wl_display_cancel_read(d);
      if ((fd.revents & (POLLHUP | POLLERR)) != 0) Lost();
    }
    DispatchPending();
  }
  DeliverPresses();
  // Timers due within a moment fire on this wake-up, so the characters' steps share it.
  timers_.FireDue(linux_desktop::TimerTable::NowNs(), kCoalesceNs);
  DeliverPresses();
}

LoopState WaylandPlatform::WaitState(bool sendBlocked, std::optional<std::int64_t> dueNs,
                                     std::int64_t nowNs) const {
  LoopState state;
  state.pointerOnOurs = display_->PointerOnOurs();
  state.keyboardOnOurs = display_->KeyboardOnOurs();
  // A menu or a dialog takes the pointer's and the keyboard's events while it is open.
  state.menuOrDialogOpen = display_->Pointer() != this;
  state.dragging = drag_.has_value() || dragSync_ != nullptr;
  state.sendBlocked = sendBlocked;
  state.pressesOnSubsurfaces = Subsurfaces() && !PressesOnLayer();
  if (dueNs) state.timerInNs = *dueNs - nowNs;
  return state;
}

void WaylandPlatform::SleepThenRead(int timeoutMs) {
  // What the compositor sends meanwhile waits in the socket for the timer's wake-up, read
  // there before the timers fire. The read is prepared already, and it does not block: an
  // empty socket reads nothing, one the compositor closed ends the program.
  wl_display* d = display_->Raw();
  if (timeoutMs > 0 && ::poll(nullptr, 0, timeoutMs) < 0 && errno != EINTR) {
    wl_display_cancel_read(d);
    Lost();
  }
  lastLookNs_ = linux_desktop::TimerTable::NowNs();
  if (wl_display_read_events(d) < 0) Lost();
  // One read takes at most what the connection's buffer holds (4096 bytes, 204 of sway's
  // configures). A wake-up that brought this many events may have left more in the socket:
  // they are read now, or a long storm would fill the socket faster than the wake-ups empty
  // it. Fewer are all there was, since the events of a storm are small.
  constexpr int kMayHaveLeftSome = 64;
  constexpr int kMostReads = 16;
  for (int reads = 0; DispatchPending() >= kMayHaveLeftSome && reads < kMostReads; ++reads) {
    while (wl_display_prepare_read(d) != 0) DispatchPending();
    if (wl_display_read_events(d) < 0) Lost();
  }
}

int WaylandPlatform::RunEventLoop() {
  for (;;) Pass(-1);
}

void WaylandPlatform::EndProgram(int exitStatus) {
  Flush();
  std::fflush(nullptr);
  ::_exit(exitStatus);
}

void WaylandPlatform::ReportProblem(const std::string& line) { host::Complain(line); }

// ---- pictures

DecodedPicture WaylandPlatform::DecodePicture(const std::string& path) {
  return DecodeFramePicture(path);
}

std::shared_ptr<Picture> WaylandPlatform::LoadBuiltinPicture(BuiltinPicture which) {
  const auto picture =
      which == BuiltinPicture::ControlFace ? assets::ControlFace() : assets::ProgramIcon();
  if (picture.pixels == nullptr) return nullptr;
  return PictureFromArgb(picture.width, picture.height, picture.pixels);
}

// ---- screen and metrics

// "The screen" is the primary output, in logical pixels.
float WaylandPlatform::ScreenWidth() { return static_cast<float>(layout_.primary.width * kTwipsPerPixel); }

float WaylandPlatform::ScreenHeight() { return static_cast<float>(layout_.primary.height * kTwipsPerPixel); }

int WaylandPlatform::GetSystemMetrics(int index) {
  // The floor line: the height of the primary's work area, counted from its top.
  if (index == SM_CYFULLSCREEN) return layout_.FloorHeight();
  return 0;
}

// ---- host services

std::vector<std::string> WaylandPlatform::ListSubfolders(const std::string& folder) {
  return host::ListSubfolders(folder);
}

std::vector<std::string> WaylandPlatform::ListFiles(const std::string& folder,
                                                    const std::string& patterns) {
  return host::ListFiles(folder, patterns);
}

std::uint64_t WaylandPlatform::ClockTicks() { return host::ClockTicks(); }

}  // namespace wisplet::platform::wayland
