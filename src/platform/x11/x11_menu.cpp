// The popup menu: the drawing module's menu in override-redirect windows of the program's own
// connection, with the pointer and keyboard grabbed while it is open and the program's timers
// and characters running on behind it.
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>

#include "platform/drawn/drawing.h"
#include "platform/x11/x11_image_window.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_pointer_away.h"

namespace wisplet::platform::x11 {
namespace {

template <typename Reply>
using Owned = std::unique_ptr<Reply, decltype(&std::free)>;

// A grab another client holds (a window manager's, a key binding's) is let go of in a moment:
// the menu tries again for a short while before it opens without it.
constexpr int kGrabTries = 40;
constexpr int kGrabRetryMs = 5;

bool GrabPointer(xcb_connection_t* c, xcb_window_t window) {
  constexpr std::uint16_t kEvents = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                    XCB_EVENT_MASK_POINTER_MOTION;
  for (int i = 0; i < kGrabTries; ++i) {
    Owned<xcb_grab_pointer_reply_t> r(
        xcb_grab_pointer_reply(c,
                               xcb_grab_pointer(c, 1, window, kEvents, XCB_GRAB_MODE_ASYNC,
                                                XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                                XCB_CURRENT_TIME),
                               nullptr),
        &std::free);
    if (r && r->status == XCB_GRAB_STATUS_SUCCESS) return true;
    ::usleep(kGrabRetryMs * 1000);
  }
  return false;
}

bool GrabKeyboard(xcb_connection_t* c, xcb_window_t window) {
  for (int i = 0; i < kGrabTries; ++i) {
    Owned<xcb_grab_keyboard_reply_t> r(
        xcb_grab_keyboard_reply(c,
                                xcb_grab_keyboard(c, 1, window, XCB_CURRENT_TIME,
                                                  XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr),
        &std::free);
    if (r && r->status == XCB_GRAB_STATUS_SUCCESS) return true;
    ::usleep(kGrabRetryMs * 1000);
  }
  return false;
}

// The menu's windows, one a pane, made, shown, drawn again and dropped as the menu says.
class MenuWindows {
 public:
  MenuWindows(const Connection& connection, drawing::Menu& menu)
      : connection_(connection), menu_(menu) {}

  void Apply() {
    const drawing::PaneChanges update = menu_.TakeUpdate();
    std::map<int, drawing::Pane> views;
    for (const drawing::Pane& view : menu_.Panes()) views[view.id] = view;
    for (int id : update.closed) windows_.erase(id);
    for (int id : update.opened) {
      const auto view = views.find(id);
      if (view == views.end()) continue;
      auto window = std::make_unique<ImageWindow>(
          connection_, view->second.place, true,
          XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_FOCUS_CHANGE);
      const Atoms& a = connection_.Atom();
      xcb_change_property(connection_.Raw(), XCB_PROP_MODE_REPLACE, window->Id(),
                          a._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1,
                          &a._NET_WM_WINDOW_TYPE_POPUP_MENU);
      // Above everything, the characters too: it is mapped last.
      xcb_map_window(connection_.Raw(), window->Id());
      if (view->second.picture.data != nullptr) window->Put(view->second.picture);
      windows_[id] = std::move(window);
    }
    for (int id : update.redrawn) Redraw(id, views);
    ids_.clear();
    for (const auto& [id, window] : windows_) ids_.push_back(window->Id());
  }

  const std::vector<xcb_window_t>& Ids() const { return ids_; }

  void Redraw(int id, const std::map<int, drawing::Pane>& views) {
    const auto window = windows_.find(id);
    const auto view = views.find(id);
    if (window != windows_.end() && view != views.end() && view->second.picture.data != nullptr)
      window->second->Put(view->second.picture);
  }

  void Exposed(xcb_window_t xid) {
    std::map<int, drawing::Pane> views;
    for (const drawing::Pane& view : menu_.Panes()) views[view.id] = view;
    for (const auto& [id, window] : windows_)
      if (window->Id() == xid) Redraw(id, views);
  }

  bool Owns(xcb_window_t xid) const {
    for (const auto& [id, window] : windows_)
      if (window->Id() == xid) return true;
    return false;
  }

  // The pane under a place on the screen, the topmost (deepest) first; kNoPane for none.
  int PaneAt(int rootX, int rootY, int* x, int* y) const {
    const std::vector<drawing::Pane> panes = menu_.Panes();
    for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
      const ScreenRect& p = it->place;
      if (rootX >= p.x && rootX < p.x + p.width && rootY >= p.y && rootY < p.y + p.height) {
        *x = rootX - p.x;
        *y = rootY - p.y;
        return it->id;
      }
    }
    *x = rootX;
    *y = rootY;
    return drawing::Menu::kNoPane;
  }

  xcb_window_t First() const { return windows_.empty() ? 0 : windows_.begin()->second->Id(); }

 private:
  const Connection& connection_;
  drawing::Menu& menu_;
  std::map<int, std::unique_ptr<ImageWindow>> windows_;
  std::vector<xcb_window_t> ids_;  // in the order of the panes
};

}  // namespace

std::optional<int> X11Platform::PopupMenu(const std::vector<MenuEntry>& entries) {
  xcb_connection_t* c = connection_->Raw();
  // The right press gave our connection an implicit grab of the pointer; it ends here, so
  // that the menu's own grab takes the pointer as the menu's.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  const xcb_query_pointer_cookie_t pointerCookie = xcb_query_pointer(c, connection_->Root());
  drawing::Drawing* drawing = Drawing("the menu");
  KeyMap keys(*connection_);
  Owned<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(c, pointerCookie, nullptr),
                                           &std::free);
  const int pointerX = pointer ? pointer->root_x : lastPress_.rootX;
  const int pointerY = pointer ? pointer->root_y : lastPress_.rootY;

  if (drawing == nullptr) return std::nullopt;
  drawn::MonotonicClock clock;
  const std::unique_ptr<drawing::Menu> opened =
      drawing->OpenMenu(entries, clock, layout_.workArea, pointerX, pointerY);
  drawing::Menu& menu = *opened;
  MenuWindows windows(*connection_, menu);
  windows.Apply();
  const xcb_window_t grabWindow = windows.First();
  if (grabWindow == 0) return std::nullopt;
  // Like the window system's menu loop, the menu takes the program's mouse input while open.
  EnterModal();
  const bool grabbed = GrabPointer(c, grabWindow) && GrabKeyboard(c, grabWindow);
  if (!grabbed) menu.Cancel();

  int pointerPane = drawing::Menu::kNoPane;
  const auto pointerAt = [&](int rootX, int rootY, int* x, int* y) {
    const int pane = windows.PaneAt(rootX, rootY, x, y);
    if (pane != pointerPane && pointerPane != drawing::Menu::kNoPane) menu.Leave(pointerPane);
    pointerPane = pane;
    return pane;
  };
  SetModalHandler([&](const xcb_generic_event_t* event) {
    switch (event->response_type & 0x7f) {
      case XCB_MOTION_NOTIFY: {
        const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
        int x = 0, y = 0;
        const int pane = pointerAt(e->root_x, e->root_y, &x, &y);
        menu.Motion(pane, x, y);
        return true;
      }
      case XCB_BUTTON_PRESS:
      case XCB_BUTTON_RELEASE: {
        // Press and release events share their layout.
        const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
        const bool press = (event->response_type & 0x7f) == XCB_BUTTON_PRESS;
        int x = 0, y = 0;
        const int pane = pointerAt(e->root_x, e->root_y, &x, &y);
        if (e->detail == 4 || e->detail == 5) {
          if (press && pane != drawing::Menu::kNoPane) menu.Wheel(pane, e->detail == 4 ? -1 : 1);
        } else if (const int button = ButtonOf(e->detail); button != 0) {
          if (press)
            menu.Press(pane, button, x, y);
          else
            menu.Release(pane, button, x, y);
        }
        return true;
      }
      case XCB_KEY_PRESS: {
        const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
        const drawn::Key key = keys.Map(e->detail);
        if (key != drawn::Key::Other) menu.KeyPress(key);
        return true;
      }
      case XCB_KEY_RELEASE:
        return true;
      case XCB_MAPPING_NOTIFY:
        keys.Reload();
        return false;
      case XCB_FOCUS_OUT: {
        // Another client took the keyboard from the menu's grab. The menu's own grab tells
        // the window under the pointer the same, as the pointer's (detail Pointer).
        const auto* e = reinterpret_cast<const xcb_focus_out_event_t*>(event);
        if (e->mode == XCB_NOTIFY_MODE_GRAB && e->detail != XCB_NOTIFY_DETAIL_POINTER &&
            windows.Owns(e->event))
          menu.Cancel();
        return windows.Owns(e->event);
      }
      case XCB_EXPOSE: {
        const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
        if (!windows.Owns(e->window)) return false;
        if (e->count == 0) windows.Exposed(e->window);
        return true;
      }
      default:
        return false;
    }
  });

  // Under XWayland a click on a Wayland window never reaches the menu's grab: the menu closes,
  // choosing nothing as Escape does, once the pointer has left every X window. On a plain X
  // server the grab sees every click, and the menu stays open until one.
  PointerAwayWatch away(*connection_);
  constexpr std::int64_t kAwayCheckMs = 100;
  std::int64_t nextAwayCheck = clock.NowMs() + kAwayCheckMs;
  const bool watchAway = compositing_.XWayland();
  openMenu_ = &menu;
  SetModalClose([&menu] { menu.Cancel(); });
  while (!menu.Closed()) {
    windows.Apply();
    menuWindows_ = windows.Ids();
    std::int64_t wake = -1;
    if (const std::optional<std::int64_t> due = menu.TimerDue()) wake = *due;
    if (watchAway && (wake < 0 || nextAwayCheck < wake)) wake = nextAwayCheck;
    const std::int64_t now = clock.NowMs();
    Pass(wake < 0 ? -1 : static_cast<int>(std::max<std::int64_t>(0, wake - now)));
    const std::int64_t after = clock.NowMs();
    if (const std::optional<std::int64_t> due = menu.TimerDue(); due && after >= *due)
      menu.Timer();
    if (watchAway && after >= nextAwayCheck) {
      nextAwayCheck = after + kAwayCheckMs;
      if (away.Left()) menu.Cancel();
    }
  }
  SetModalHandler(nullptr);
  SetModalClose(nullptr);
  openMenu_ = nullptr;
  menuWindows_.clear();
  windows.Apply();
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_ungrab_keyboard(c, XCB_CURRENT_TIME);
  LeaveModal();
  Flush();
  return menu.Chosen();
}

}  // namespace wisplet::platform::x11
