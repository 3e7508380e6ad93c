// Full-screen programs in front: the active window's state and place are followed as events
// (its state, while aside, by a look once a second), and while one covers the primary monitor
// the characters step aside (hidden, their timers held), to come back as they were when it
// leaves.
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {

void X11Platform::FollowActiveWindow() {
  activeStale_ = false;
  const Atoms& a = connection_->Atom();
  // With "FullScreen=Show" a full-screen window is an ordinary one: nothing to follow.
  xcb_window_t active = 0;
  if (!settings_.showOverFullScreen) {
    const std::vector<std::uint32_t> value =
        connection_->ReadCardinals(connection_->Root(), a._NET_ACTIVE_WINDOW, XCB_ATOM_WINDOW);
    if (!value.empty()) active = value[0];
  }
  if (active != activeWindow_) {
    // Told of its state and its place from now on, before they are read below, so that no
    // change falls between the reading and the events.
    SelectEvents(activeWindow_, 0);
    activeWindow_ = active;
    SelectEvents(active, ActiveWindowEvents());
  }
  const bool inFront = FullScreenInFront();
  if (inFront && !aside_) StepAside();
  if (!inFront && aside_) ComeBack();
}

std::uint32_t X11Platform::ActiveWindowEvents() const {
  // A full-screen window in front may change its properties many times a second (a game
  // showing its frame rate in its title), and X cannot select one property: while the
  // characters stand aside, its state is looked at once a second instead (PollAside).
  return aside_ ? XCB_EVENT_MASK_STRUCTURE_NOTIFY
                : XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
}

void X11Platform::SelectEvents(xcb_window_t window, std::uint32_t events) {
  // The root's events tell of the whole desktop, and our own windows' are our own: a window
  // manager that names the root as the active window changes neither.
  if (window == 0 || window == connection_->Root() || byNative_.count(window) != 0 ||
      IsOwnDialog(window))
    return;
  if (std::find(watchedPanels_.begin(), watchedPanels_.end(), window) != watchedPanels_.end())
    events |= XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(connection_->Raw(), window, XCB_CW_EVENT_MASK, &events);
}

void X11Platform::PollAside() {
  if (!aside_) return;
  // One request a second: its place and the active window still come as events, so only a
  // state without full screen is news, and then everything is looked at again.
  const std::vector<std::uint32_t> state = connection_->ReadCardinals(
      activeWindow_, connection_->Atom()._NET_WM_STATE, XCB_ATOM_ATOM);
  if (std::find(state.begin(), state.end(), connection_->Atom()._NET_WM_STATE_FULLSCREEN) ==
      state.end())
    FollowActiveWindow();
}

bool X11Platform::FullScreenInFront() {
  if (activeWindow_ == 0 || byNative_.count(activeWindow_) != 0) return false;
  if (IsOwnDialog(activeWindow_)) return false;
  xcb_connection_t* c = connection_->Raw();
  const Atoms& a = connection_->Atom();
  const xcb_get_property_cookie_t state =
      xcb_get_property(c, 0, activeWindow_, a._NET_WM_STATE, XCB_ATOM_ATOM, 0, 64);
  const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, activeWindow_);
  const xcb_translate_coordinates_cookie_t corner =
      xcb_translate_coordinates(c, activeWindow_, connection_->Root(), 0, 0);
  auto s = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>(
      xcb_get_property_reply(c, state, nullptr), &std::free);
  auto g = std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)>(
      xcb_get_geometry_reply(c, geometry, nullptr), &std::free);
  auto t = std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)>(
      xcb_translate_coordinates_reply(c, corner, nullptr), &std::free);
  if (!s || !g || !t || s->format != 32) return false;
  const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(s.get()));
  const int count = xcb_get_property_value_length(s.get()) / 4;
  if (std::find(atoms, atoms + count, a._NET_WM_STATE_FULLSCREEN) == atoms + count) return false;
  // Full screen on another monitor leaves the characters alone.
  const ScreenRect window{t->dst_x, t->dst_y, g->width, g->height};
  return window.Contains(layout_.primary);
}

void X11Platform::StepAside() {
  aside_ = true;
  xcb_connection_t* c = connection_->Raw();
  for (auto& [id, w] : windows_)
    if (w.kind == WindowKind::Character && w.xid != 0 && w.shown) xcb_unmap_window(c, w.xid);
  // Not a frame, not a step, not a look at the stacking until they come back.
  const std::int64_t now = TimerTable::NowNs();
  timers_.Hold(true, now);
  timers_.Set(coverCheckTimer_, 0, false, now);
  timers_.Set(coverSoonTimer_, 0, false, now);
  SelectEvents(activeWindow_, ActiveWindowEvents());
  timers_.Set(asidePollTimer_, kAsidePollMs, true, now);
  // A drag cannot go on with its window gone: it ends where the window stands.
  if (move_) EndMove(false, 0, 0);
}

void X11Platform::ComeBack() {
  aside_ = false;
  xcb_connection_t* c = connection_->Raw();
  // Where they were, in their order: the ordinary ones first, then the topmost ones, each
  // mapped on top of the one before.
  for (auto& [id, w] : windows_)
    if (w.kind == WindowKind::Character && !w.topmost && OnScreen(w)) MapNative(id, w);
  for (const WindowId id : topmostOrder_) {
    Window* w = Find(id);
    if (w == nullptr || !OnScreen(*w)) continue;
    const std::uint32_t stackAbove = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, w->xid, XCB_CONFIG_WINDOW_STACK_MODE, &stackAbove);
    MapNative(id, *w);
  }
  const std::int64_t now = TimerTable::NowNs();
  timers_.Set(asidePollTimer_, 0, false, now);
  // Its state is followed as events again; a change since the last look is looked for once.
  SelectEvents(activeWindow_, ActiveWindowEvents());
  activeStale_ = true;
  timers_.Hold(false, now);
  if (!topmostOrder_.empty()) {
    timers_.Set(coverCheckTimer_, kCoverCheckMs, true, now);
  }
}

}  // namespace wisplet::platform::x11
