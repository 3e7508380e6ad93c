// The backend's connection to the display, its loop and timers, screen metrics and the host
// services it passes on.
#include "platform/x11/x11_platform.h"

#include <poll.h>
#include <unistd.h>
#include <xcb/shape.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/drawn/drawing_loader.h"
#include "platform/host/host.h"
#include "platform/host/terminal.h"
#include "platform/x11/x11_picture.h"

namespace wisplet::platform::x11 {

double LogicalDpi(const Connection& connection) {
  const std::string& resources = connection.ResourcesAtOpen();
  // Line by line, without a stream: the program's only streams would bring the C++ library's
  // locales into it, which it links in.
  for (std::size_t start = 0; start < resources.size();) {
    std::size_t end = resources.find('\n', start);
    if (end == std::string::npos) end = resources.size();
    const std::string line = resources.substr(start, end - start);
    start = end + 1;
    if (line.rfind("Xft.dpi:", 0) != 0) continue;
    const double dpi = std::strtod(line.c_str() + 8, nullptr);
    if (dpi >= 24 && dpi <= 960) return dpi;
  }
  return 96;
}

namespace {

// Whether the window manager is mutter, by the name on its check window: "GNOME Shell" as
// GNOME runs it, "Mutter" alone.
bool IsMutter(const Connection& connection) {
  const Atoms& a = connection.Atom();
  const std::vector<std::uint32_t> check =
      connection.ReadCardinals(connection.Root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
  if (check.empty()) return false;
  const std::string name = connection.ReadString(check.front(), a._NET_WM_NAME);
  return name == "GNOME Shell" || name.rfind("Mutter", 0) == 0;
}

}  // namespace

X11Platform::X11Platform(const DesktopSettings& settings, std::string programFolder,
                         OpenedDisplay display)
    : connection_(std::make_shared<Connection>(display)),
      shapes_(*connection_),
      compositing_(*connection_, true),
      settings_(settings),
      programFolder_(programFolder.empty() ? host::ExecutableFolder() : std::move(programFolder)),
      layoutSource_(*connection_) {
  if (!connection_->Ok()) {
    std::fputs("wisplet: cannot open the X display\n", stderr);
    std::_Exit(1);
  }
  // Where the screen is composited the windows and pictures carry alpha from the first.
  connection_->UseArgb(compositing_.Composited());
  inputShapeEachPicture_ = compositing_.XWayland() && IsMutter(*connection_);
  xcb_connection_t* c = connection_->Raw();
  // On a high-DPI screen the program sees the screen of a 96-DPI desktop, each of its pixels
  // drawn as scale x scale device pixels; at scale 1 it sees the device pixels themselves.
  // Below 96 DPI the program still sees a 96-DPI screen, as on Windows, which reports no
  // less: at fewer pixels to the twip its windows would come out smaller than the shapes cut
  // for them in pixels. The menus' and dialogs' text still follows the desktop's own DPI.
  const double dpi = LogicalDpi(*connection_);
  deviceTwipsPerPixel_ = static_cast<float>(1440.0 / dpi);
  mapping_.scale = ChooseDrawingScale(settings_, dpi);
  twipsPerPixel_ =
      mapping_.scale >= 2 ? 15.0f : static_cast<float>(1440.0 / std::max(dpi, 96.0));

  // The root tells us of resolution and monitor changes (its own configure, RandR's notices),
  // of the work area, the active window and the window manager's stacking of its clients.
  const std::uint32_t rootEvents =
      XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, connection_->Root(), XCB_CW_EVENT_MASK, &rootEvents);
  layoutSource_.SelectEvents();
  // From here on no change of the screen can pass unnoticed: the server carries out the
  // readings after the selections, in the order they were sent.
  RefreshLayout();
  activeStale_ = true;

  // A window raised over a character that was partly hidden already changes nothing the
  // character is told of; the slow check finds it all the same.
  coverCheckTimer_ = timers_.Create([this](int) { CheckCover(); });
  settleTimer_ = timers_.Create([this](int) { SettleInputShapes(); });
  // Rides on the characters' wake-ups rather than waking the program itself.
  constexpr int kCoverCheckSlackMs = 250;
  timers_.SetSlack(coverCheckTimer_, kCoverCheckSlackMs);
  coverSoonTimer_ = timers_.Create([this](int id) {
    timers_.Set(id, 0, false, TimerTable::NowNs());
    CheckCover();
  });
  asidePollTimer_ = timers_.Create([this](int) { PollAside(); });

}

void X11Platform::RunLater(int delayMs, std::function<void()> action) {
  const int id = timers_.Create([this, action = std::move(action)](int timer) mutable {
    // The timer goes first; what the action captured is kept for the call.
    const std::function<void()> run = std::move(action);
    X11Platform* self = this;
    self->timers_.Destroy(timer);
    run();
  });
  timers_.Set(id, std::max(1, delayMs), true, TimerTable::NowNs());
}

void X11Platform::PrepareDrawing() {
  // Said at the menu itself, where the module is missing.
  if (drawing_) return;
  if (const drawing::Library* library = drawing::LoadQuietly())
    drawing_ = library->AtDpi(1440.0 / deviceTwipsPerPixel_);
}

drawing::Drawing* X11Platform::Drawing(const char* what) {
  if (!drawing_) {
    const drawing::Library* library = drawing::Load(what);
    if (library == nullptr) return nullptr;
    drawing_ = library->AtDpi(1440.0 / deviceTwipsPerPixel_);
  }
  return drawing_.get();
}

X11Platform::~X11Platform() {
  for (auto& [id, w] : windows_)
    if (w.xid != 0) xcb_destroy_window(connection_->Raw(), w.xid);
  xcb_flush(connection_->Raw());
}

void X11Platform::Flush() { SendRequests(true); }

void X11Platform::SendRequests(bool maps) {
  for (WindowId id : unsentConfigures_)
    if (Window* w = Find(id)) SendConfigure(*w);
  unsentConfigures_.clear();
  for (WindowId id : unsentShapes_) {
    Window* w = Find(id);
    if (w == nullptr || !w->unsentShape) continue;
    w->unsentShape = false;
    if (w->xid != 0 && w->region != nullptr) {
      shapes_.Apply(w->xid, static_cast<const X11Region&>(*w->region));
      SettleLater(id);
    }
  }
  unsentShapes_.clear();
  if (maps) {
    for (WindowId id : unsentMaps_)
      if (Window* w = Find(id)) SendUnsentMap(*w);
    unsentMaps_.clear();
  }
  xcb_flush(connection_->Raw());
}

bool X11Platform::DispatchEvents(bool readSocket) {
  xcb_connection_t* c = connection_->Raw();
  bool handled = false;
  while (xcb_generic_event_t* event =
             readSocket ? xcb_poll_for_event(c) : xcb_poll_for_queued_event(c)) {
    handled = true;
    HandleEvent(event);
    std::free(event);
  }
  // A lost display ends the program on the spot: nothing is saved on the way out.
  if (xcb_connection_has_error(c)) ::_exit(1);
  if (move_ && move_->pending) {
    handled = true;
    move_->pending = false;
    if (Window* w = Find(move_->window)) {
      w->x = move_->x;
      w->y = move_->y;
      Configure(move_->window, *w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y);
    }
  }
  // What the events changed is looked at once for the whole batch.
  if (layoutStale_) {
    handled = true;
    RefreshLayout();
  }
  if (activeStale_) {
    handled = true;
    FollowActiveWindow();
  }
  if (compositingStale_ && !move_ && modalDepth_ == 0) {
    handled = true;
    FollowCompositing();
  }
  return handled;
}

void X11Platform::CheckCoverSoon() {
  if (aside_ || topmostOrder_.empty()) return;
  // Characters crossing each other change their visibility many times a second, and a window
  // manager may answer our raise with one of its own: a look every so often at most, yet
  // soon enough that a window raised over a character leaves it covered for no longer than
  // one animation frame.
  const std::int64_t now = TimerTable::NowNs();
  const std::int64_t waitNs = lastCoverCheckNs_ + kCoverGapNs - now;
  const int waitMs = waitNs <= 0 ? 1 : static_cast<int>((waitNs + 999'999) / 1'000'000);
  timers_.Set(coverSoonTimer_, waitMs, true, now);
}

void X11Platform::CheckCover() {
  if (aside_) return;
  lastCoverCheckNs_ = TimerTable::NowNs();
  if (const std::optional<xcb_window_t> above = CoveringWindow()) RaiseTopmost(*above);
}

void X11Platform::HandleEvent(const xcb_generic_event_t* event) {
  if (modalHandler_ && modalHandler_(event)) return;
  switch (event->response_type & 0x7f) {
    case XCB_BUTTON_PRESS:
      HandlePress(reinterpret_cast<const xcb_button_press_event_t*>(event));
      break;
    case XCB_ENTER_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_enter_notify_event_t*>(event);
      const auto found = byNative_.find(e->event);
      if (found == byNative_.end()) break;
      const auto w = windows_.find(found->second);
      if (w != windows_.end() && w->second.kind == WindowKind::ControlHandle) PrepareDrawing();
      break;
    }
    case XCB_MOTION_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
      if (!move_ || move_->done) break;
      if ((e->state & XCB_BUTTON_MASK_1) == 0) {
        EndMove(true, e->root_x, e->root_y);
        break;
      }
      move_->x = move_->startX + mapping_.ProgramLength(e->root_x - move_->anchorX);
      move_->y = move_->startY + mapping_.ProgramLength(e->root_y - move_->anchorY);
      move_->pending = true;
      break;
    }
    case XCB_BUTTON_RELEASE: {
      const auto* e = reinterpret_cast<const xcb_button_release_event_t*>(event);
      if (move_ && !move_->done && e->detail == 1) EndMove(true, e->root_x, e->root_y);
      break;
    }
    case XCB_CONFIGURE_NOTIFY: {
      // The root's: a new resolution, or a monitor defined or removed (RandR tells so). The
      // active window's: it may cover the primary now, or no longer.
      const auto* e = reinterpret_cast<const xcb_configure_notify_event_t*>(event);
      if (e->window == connection_->Root()) layoutStale_ = true;
      if (e->window == activeWindow_ && activeWindow_ != 0) activeStale_ = true;
      break;
    }
    case XCB_UNMAP_NOTIFY:
    case XCB_DESTROY_NOTIFY: {
      // Both carry the window at the same place.
      const auto* e = reinterpret_cast<const xcb_unmap_notify_event_t*>(event);
      if (e->window == activeWindow_ && activeWindow_ != 0) activeStale_ = true;
      break;
    }
    case XCB_VISIBILITY_NOTIFY: {
      // Something now hides part of a topmost character: perhaps another program's window.
      // Characters crossing each other do that all the time; where one of ours above it
      // overlaps it, that one explains it. A character hidden in part already is told
      // nothing new: that is the slow check's to find.
      const auto* e = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
      if (e->state == XCB_VISIBILITY_UNOBSCURED) break;
      const auto found = byNative_.find(e->window);
      if (found != byNative_.end() && !CoveredByOwnWindow(found->second)) CheckCoverSoon();
      break;
    }
    case XCB_PROPERTY_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_property_notify_event_t*>(event);
      const Atoms& a = connection_->Atom();
      if (e->window == connection_->Root()) {
        if (e->atom == a._NET_WORKAREA || e->atom == a._NET_CURRENT_DESKTOP ||
            e->atom == a._NET_CLIENT_LIST)
          layoutStale_ = true;
        if (e->atom == a._NET_ACTIVE_WINDOW) activeStale_ = true;
        // A window manager restacks its clients when one is raised, mapped or activated:
        // whatever the characters' visibility said, one of them may have come over them.
        if (e->atom == a._NET_CLIENT_LIST_STACKING || e->atom == a._NET_ACTIVE_WINDOW ||
            e->atom == a._NET_CLIENT_LIST)
          CheckCoverSoon();
      } else if (e->window == activeWindow_ && e->atom == a._NET_WM_STATE) {
        activeStale_ = true;
      }
      if ((e->atom == a._NET_WM_STRUT || e->atom == a._NET_WM_STRUT_PARTIAL) &&
          std::find(watchedPanels_.begin(), watchedPanels_.end(), e->window) !=
              watchedPanels_.end())
        layoutStale_ = true;
      break;
    }
    default:
      // RandR's notices of new outputs, CRTCs and modes; a compositing manager come or gone;
      // errors of requests on other programs' windows, and events we do not need.
      if (layoutSource_.IsRandrEvent(event)) layoutStale_ = true;
      if (compositing_.HandleEvent(event)) compositingStale_ = true;
      break;
  }
}

bool X11Platform::CoveredByOwnWindow(WindowId id) {
  const Window* w = Find(id);
  if (w == nullptr) return false;
  // Above it: the characters made topmost after it, as every raise keeps their order.
  auto it = std::find(topmostOrder_.begin(), topmostOrder_.end(), id);
  it = it == topmostOrder_.end() ? topmostOrder_.begin() : it + 1;
  for (; it != topmostOrder_.end(); ++it) {
    const Window* other = Find(*it);
    if (other == nullptr || !OnScreen(*other)) continue;
    if (other->x < w->x + w->width && w->x < other->x + other->width &&
        other->y < w->y + w->height && w->y < other->y + other->height)
      return true;
  }
  return false;
}

void X11Platform::HandlePress(const xcb_button_press_event_t* e) {
  const auto found = byNative_.find(e->event);
  if (found == byNative_.end()) return;
  // A modal dialog or message box is open, or a drag is under way: as on Windows, the
  // program's other windows do not take the press.
  if (modalDepth_ > 0 || move_) return;
  int button = 0;
  switch (e->detail) {
    case 1: button = kButtonLeft; break;
    case 2: button = kButtonMiddle; break;
    case 3: button = kButtonRight; break;
    default: return;  // wheel steps are no presses
  }
  int shift = 0;
  if (e->state & XCB_MOD_MASK_SHIFT) shift |= 1;
  if (e->state & XCB_MOD_MASK_CONTROL) shift |= 2;
  if (e->state & XCB_MOD_MASK_1) shift |= 4;
  BringToFront(found->second);
  lastPress_ = {found->second, e->root_x, e->root_y};
  if (sink_ != nullptr)
    sink_->OnMouseDown(found->second, button, shift,
                       static_cast<float>(mapping_.ProgramLength(e->event_x) *
                                          static_cast<double>(twipsPerPixel_)),
                       static_cast<float>(mapping_.ProgramLength(e->event_y) *
                                          static_cast<double>(twipsPerPixel_)));
}

void X11Platform::BringToFront(WindowId id) {
  Window* w = Find(id);
  if (w == nullptr || !w->topmost || !OnScreen(*w)) return;
  // The character on top of the others until now: the last of the order, as every raise keeps
  // the order on the screen.
  xcb_window_t highest = 0;
  for (auto it = topmostOrder_.rbegin(); it != topmostOrder_.rend() && highest == 0; ++it) {
    const Window* other = *it == id ? nullptr : Find(*it);
    if (other != nullptr && OnScreen(*other)) highest = other->xid;
  }
  topmostOrder_.erase(std::remove(topmostOrder_.begin(), topmostOrder_.end(), id),
                      topmostOrder_.end());
  topmostOrder_.push_back(id);
  if (highest == 0) return;
  const std::uint32_t values[] = {highest, XCB_STACK_MODE_ABOVE};
  xcb_configure_window(connection_->Raw(), w->xid,
                       XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
}

// ---- timers

TimerId X11Platform::CreateTimer() {
  // The program's timers stand still while the characters are aside.
  return static_cast<TimerId>(timers_.Create(
      [this](int id) {
        if (sink_ != nullptr) sink_->OnTimer(static_cast<TimerId>(id));
      },
      true));
}

void X11Platform::DestroyTimer(TimerId timer) {
  timers_.Destroy(static_cast<int>(timer));
}

void X11Platform::SetTimer(TimerId timer, int intervalMs, bool enabled) {
  timers_.Set(static_cast<int>(timer), intervalMs, enabled, TimerTable::NowNs());
}

void X11Platform::FireTimers() {
  // Timers due within a moment fire on this wake-up: the characters' steps, started one after
  // another, come to share their wake-ups instead of each waking the program.
  timers_.FireDue(TimerTable::NowNs(), kCoalesceNs);
}

void X11Platform::EnterModal() { ++modalDepth_; }

void X11Platform::LeaveModal() { --modalDepth_; }

// ---- the loop

void X11Platform::Pass(int waitMs) {
  // What xcb queued while we waited for replies goes first: a look at the socket only
  // notices what is still to come.
  DispatchEvents(false);

  // A yield right after a look at the sockets (an animation step yields twice, woken by
  // that look) would only find them as they were: it runs what is due and looks again later.
  // Its requests wait for that look too, so that the steps of one wake-up go out together.
  const std::int64_t now = TimerTable::NowNs();
  if (waitMs == 0 && now - lastLookNs_ < kLookGapNs) {
    FireTimers();
    return;
  }

  // A wait ends a burst of decoding and uploading (a folder's frames): what it used goes back.
  if (waitMs != 0) {
    sparePixels_ = {};
    connection_->Upload().Release();
  }

  // Everything of this pass reaches the server before the program sleeps (a yield's leaves the
  // windows that wait for their first picture, MapNative). Sending may read events into xcb's
  // queue (it reads when the socket is full both ways): those are handled now, as the wait
  // would not see them, and what they send goes out too.
  do {
    SendRequests(waitMs != 0);
  } while (DispatchEvents(false));

  std::int64_t wakeNs = waitMs < 0 ? -1 : now + waitMs * std::int64_t{1'000'000};
  if (const std::optional<std::int64_t> due = timers_.NextDue())
    if (wakeNs < 0 || *due < wakeNs) wakeNs = *due;
  int timeout = -1;
  if (wakeNs >= 0) {
    const std::int64_t waitNs = wakeNs - TimerTable::NowNs();
    // Rounded up: woken early, the pass would find nothing due and sleep again.
    timeout = waitNs <= 0 ? 0
                          : static_cast<int>(std::min<std::int64_t>(
                                (waitNs + 999'999) / 1'000'000, std::numeric_limits<int>::max()));
  }

  pollfd fd = {xcb_get_file_descriptor(connection_->Raw()), POLLIN, 0};
  if (::poll(&fd, 1, timeout) < 0 && errno != EINTR) ::_exit(1);
  lastLookNs_ = TimerTable::NowNs();
  if (fd.revents != 0) DispatchEvents(true);
  FireTimers();
}

// ---- events

void X11Platform::DoEvents() { Pass(0); }

int X11Platform::RunEventLoop() {
  for (;;) Pass(-1);
}

void X11Platform::EndProgram(int exitStatus) {
  Flush();
  std::fflush(nullptr);
  ::_exit(exitStatus);
}

void X11Platform::ReportProblem(const std::string& line) { host::Complain(line); }

// ---- pictures

DecodedPicture X11Platform::DecodePicture(const std::string& path) {
  return DecodePictureFile(path, connection_, mapping_.scale, std::move(sparePixels_));
}

void X11Platform::GiveBackPixels(std::vector<std::uint32_t>&& pixels) {
  sparePixels_ = std::move(pixels);
}

// ---- screen and metrics

// "The screen" is the primary monitor, as on Windows.
float X11Platform::ScreenWidth() {
  return static_cast<float>(mapping_.ProgramLength(layout_.primary.width) *
                            static_cast<double>(twipsPerPixel_));
}

float X11Platform::ScreenHeight() {
  return static_cast<float>(mapping_.ProgramLength(layout_.primary.height) *
                            static_cast<double>(twipsPerPixel_));
}

int X11Platform::GetSystemMetrics(int index) {
  // The floor line is "full-screen client height plus caption": here the height of the
  // primary's work area, with no separate caption.
  if (index == SM_CYFULLSCREEN) return mapping_.ProgramLength(layout_.FloorHeight());
  return 0;
}

// ---- host services

std::string X11Platform::ProgramFolder() { return programFolder_; }

std::vector<std::string> X11Platform::ListSubfolders(const std::string& folder) {
  return host::ListSubfolders(folder);
}

std::vector<std::string> X11Platform::ListFiles(const std::string& folder,
                                                const std::string& patterns) {
  return host::ListFiles(folder, patterns);
}

std::uint64_t X11Platform::ClockTicks() { return host::ClockTicks(); }

}  // namespace wisplet::platform::x11
