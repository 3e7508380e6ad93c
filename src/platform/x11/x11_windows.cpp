// The program's windows on its own connection: placement in pixels, SHAPE masks, pixmap
// backgrounds, the topmost band and the drag loop.
#include <xcb/shape.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_units.h"

namespace wisplet::platform::x11 {

X11Platform::Window* X11Platform::Find(WindowId window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

xcb_window_t X11Platform::NativeWindow(WindowId window) const {
  const auto it = windows_.find(window);
  return it == windows_.end() ? 0 : it->second.xid;
}

void X11Platform::MakeNativeWindow(Window& w, bool again) {
  xcb_connection_t* c = connection_->Raw();
  const Atoms& a = connection_->Atom();
  w.xid = xcb_generate_id(c);
  w.wholeInputShape = false;  // a new window has no input shape of its own
  std::uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                         XCB_EVENT_MASK_BUTTON_MOTION;
  // A topmost one is told when something hides part of it, to put it back on top.
  if (w.topmost) events |= XCB_EVENT_MASK_VISIBILITY_CHANGE;
  // The handle is told when the pointer comes onto it: its menu is near (PrepareDrawing).
  if (w.kind == WindowKind::ControlHandle) events |= XCB_EVENT_MASK_ENTER_WINDOW;
  std::int16_t x = 0, y = 0;
  std::uint16_t width = 1, height = 1;
  if (again) {
    x = ClampCoordinate(mapping_.DeviceX(w.x));
    y = ClampCoordinate(mapping_.DeviceY(w.y));
    width = ClampSize(mapping_.DeviceLength(w.width));
    height = ClampSize(mapping_.DeviceLength(w.height));
  }
  // Override-redirect: the window stands exactly where the program puts it, with no frame,
  // no taskbar or pager entry, and no window manager between a move and the screen.
  constexpr std::uint32_t kMask =
      XCB_CW_BACK_PIXEL | XCB_CW_BORDER_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK;
  if (!connection_->Argb()) {
    const std::uint32_t values[] = {connection_->PixelOf(kButtonFaceRgb), 0, 1, events};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, w.xid, connection_->Root(), x, y, width, height,
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, connection_->Screen()->root_visual,
                      kMask, values);
  } else {
    // A visual other than the root's needs a colormap of its own and a border pixel of its
    // own, or the server refuses the window. A new window shows nothing until its picture
    // comes; one made again shows the face, as with no picture.
    const Connection::Format& argb = connection_->ArgbFormat();
    const std::uint32_t values[] = {again ? connection_->PixelOf(kButtonFaceRgb) : 0, 0, 1,
                                    events, connection_->ArgbColormap()};
    xcb_create_window(c, argb.depth, w.xid, connection_->Root(), x, y, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, argb.visual, kMask | XCB_CW_COLORMAP,
                      values);
  }
  connection_->MarkWindow(w.xid);
  static constexpr char kName[] = "wisplet";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w.xid, a.WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof kName - 1, kName);
  std::vector<xcb_atom_t> states = {a._NET_WM_STATE_SKIP_TASKBAR, a._NET_WM_STATE_SKIP_PAGER};
  if (w.topmost) states.push_back(a._NET_WM_STATE_ABOVE);
  connection_->AddNetWmStates(w.xid, states);
  if (!again) return;
  const auto* p = dynamic_cast<const X11Picture*>(w.picture.get());
  if (p != nullptr && p->Pixmap() != 0 && p->Depth() == connection_->Current().depth) {
    const xcb_pixmap_t pixmap = p->Pixmap();
    xcb_change_window_attributes(c, w.xid, XCB_CW_BACK_PIXMAP, &pixmap);
  }
}

void X11Platform::ShapeLater(WindowId id, Window& w) {
  if (!w.unsentShape) unsentShapes_.push_back(id);
  w.unsentShape = true;
}

void X11Platform::NewInputShape(Window& w) {
  w.wholeInputShape = !w.wholeInputShape;
  if (w.wholeInputShape) {
    // Larger than any box, so that a resize before the next switch cuts no clicks off.
    const xcb_rectangle_t box = {0, 0, 0x7FFF, 0x7FFF};
    xcb_shape_rectangles(connection_->Raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                         XCB_CLIP_ORDERING_UNSORTED, w.xid, 0, 0, 1, &box);
  } else {
    // The bounding shape itself, copied on the server: mutter reads the input shape back, and
    // with none of its own set it would read the window's box, which may equal the other.
    xcb_shape_combine(connection_->Raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT,
                      XCB_SHAPE_SK_BOUNDING, w.xid, 0, 0, w.xid);
  }
}

void X11Platform::SettleLater(WindowId id) {
  if (!inputShapeEachPicture_) return;
  if (std::find(unsettled_.begin(), unsettled_.end(), id) == unsettled_.end())
    unsettled_.push_back(id);
  changedSinceStep_ = true;
  if (settleStep_ != SettleStep::Idle) return;  // the steps under way see it
  settleStep_ = SettleStep::Switch;
  timers_.Set(settleTimer_, kSettleStepMs, true, TimerTable::NowNs());
}

void X11Platform::SettleInputShapes() {
  // Switch, a moment later repaint (a commit that brings the switch along), and switch again
  // for whatever commits next; a new picture or shape in between starts over from a switch.
  xcb_connection_t* c = connection_->Raw();
  const bool repaint = settleStep_ == SettleStep::Repaint && !changedSinceStep_;
  const bool done = settleStep_ == SettleStep::Last && !changedSinceStep_;
  for (WindowId id : unsettled_) {
    Window* w = Find(id);
    if (w == nullptr || w->xid == 0 || w->region == nullptr) continue;
    if (repaint)
      xcb_clear_area(c, 0, w->xid, 0, 0, 0, 0);  // the same pixels again
    else
      NewInputShape(*w);
  }
  changedSinceStep_ = false;
  if (done) {
    unsettled_.clear();
    settleStep_ = SettleStep::Idle;
    timers_.Set(settleTimer_, 0, false, TimerTable::NowNs());
    return;
  }
  settleStep_ = repaint ? SettleStep::Last : SettleStep::Repaint;
  timers_.Set(settleTimer_, kSettleStepMs, true, TimerTable::NowNs());
}

void X11Platform::MapNative(WindowId id, Window& w) {
  if (!connection_->Argb() && w.picture == nullptr) {
    if (!w.unsentMap) unsentMaps_.push_back(id);
    w.unsentMap = true;
    return;
  }
  if (connection_->Argb() && w.region != nullptr) {
    xcb_shape_mask(connection_->Raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w.xid, 0, 0,
                   XCB_NONE);
    shapes_.Forget(w.xid);
    ShapeLater(id, w);
  }
  xcb_map_window(connection_->Raw(), w.xid);
}

void X11Platform::SendUnsentMap(Window& w) {
  if (!w.unsentMap) return;
  w.unsentMap = false;
  // Put aside meanwhile, it is mapped when it comes back.
  if (OnScreen(w)) xcb_map_window(connection_->Raw(), w.xid);
}

WindowId X11Platform::CreateWindow(WindowKind kind) {
  const WindowId id = nextWindow_++;
  Window w;
  w.kind = kind;
  if (kind != WindowKind::Hidden) {
    MakeNativeWindow(w, false);
    byNative_[w.xid] = id;
  }
  windows_[id] = std::move(w);
  return id;
}

void X11Platform::FollowCompositing() {
  compositingStale_ = false;
  const bool argb = compositing_.Composited() && connection_->HasArgbVisual();
  // A manager replaced by another, or one that came and went again, changes nothing.
  if (argb == connection_->Argb()) return;
  connection_->UseArgb(argb);
  ConvertPictures(*connection_);
  xcb_connection_t* c = connection_->Raw();
  for (auto& [id, w] : windows_) {
    if (w.xid == 0) continue;
    const xcb_window_t old = w.xid;
    MakeNativeWindow(w, true);
    byNative_.erase(old);
    byNative_[w.xid] = id;
    // Right above the old one, which then goes: the stacking stays as it was, the topmost
    // characters' order among themselves too.
    const std::uint32_t stacking[] = {old, XCB_STACK_MODE_ABOVE};
    xcb_configure_window(c, w.xid, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                         stacking);
    // Shaped before it shows in the root visual; with alpha once mapped whole (ShapeLater).
    if (w.region != nullptr && !argb) shapes_.Apply(w.xid, static_cast<const X11Region&>(*w.region));
    if (w.region != nullptr && argb) ShapeLater(id, w);
    if (OnScreen(w)) xcb_map_window(c, w.xid);
    shapes_.Forget(old);
    xcb_destroy_window(c, old);
  }
}

void X11Platform::DestroyWindow(WindowId window) {
  const auto it = windows_.find(window);
  if (it == windows_.end()) return;
  if (it->second.xid != 0) {
    shapes_.Forget(it->second.xid);
    xcb_destroy_window(connection_->Raw(), it->second.xid);
    byNative_.erase(it->second.xid);
  }
  windows_.erase(it);
  topmostOrder_.erase(std::remove(topmostOrder_.begin(), topmostOrder_.end(), window),
                      topmostOrder_.end());
  if (move_ && move_->window == window) EndMove(false, 0, 0);
}

void X11Platform::Configure(WindowId id, Window& w, std::uint16_t mask) {
  if (w.xid == 0) return;
  if (w.unsentConfigure == 0) unsentConfigures_.push_back(id);
  w.unsentConfigure |= mask;
}

void X11Platform::SendConfigure(Window& w) {
  const std::uint16_t mask = w.unsentConfigure;
  w.unsentConfigure = 0;
  if (mask == 0 || w.xid == 0) return;
  // Coordinates travel as sign-extended 32-bit values of the server's 16-bit ones.
  std::uint32_t values[4];
  int n = 0;
  if (mask & XCB_CONFIG_WINDOW_X)
    values[n++] = static_cast<std::uint32_t>(std::int32_t{ClampCoordinate(mapping_.DeviceX(w.x))});
  if (mask & XCB_CONFIG_WINDOW_Y)
    values[n++] = static_cast<std::uint32_t>(std::int32_t{ClampCoordinate(mapping_.DeviceY(w.y))});
  if (mask & XCB_CONFIG_WINDOW_WIDTH) values[n++] = ClampSize(mapping_.DeviceLength(w.width));
  if (mask & XCB_CONFIG_WINDOW_HEIGHT) values[n++] = ClampSize(mapping_.DeviceLength(w.height));
  // A new size is a new box for the compositor: with alpha it is painted whole (MapNative).
  if ((mask & (XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT)) != 0 && connection_->Argb() &&
      w.region != nullptr) {
    xcb_shape_mask(connection_->Raw(), XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, w.xid, 0, 0,
                   XCB_NONE);
    shapes_.Forget(w.xid);
    if (const auto it = byNative_.find(w.xid); it != byNative_.end()) ShapeLater(it->second, w);
  }
  xcb_configure_window(connection_->Raw(), w.xid, mask, values);
}

void X11Platform::MoveWindow(WindowId window, double left, double top, double width,
                             double height) {
  Window* w = Find(window);
  if (w == nullptr) return;
  w->x = PixelsFromTwips(left, twipsPerPixel_);
  w->y = PixelsFromTwips(top, twipsPerPixel_);
  w->width = std::max(0, PixelsFromTwips(width, twipsPerPixel_));
  w->height = std::max(0, PixelsFromTwips(height, twipsPerPixel_));
  Configure(window, *w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                    XCB_CONFIG_WINDOW_HEIGHT);
}

void X11Platform::SetLeft(WindowId window, double left) {
  if (Window* w = Find(window)) {
    w->x = PixelsFromTwips(left, twipsPerPixel_);
    Configure(window, *w, XCB_CONFIG_WINDOW_X);
  }
}

void X11Platform::SetTop(WindowId window, double top) {
  if (Window* w = Find(window)) {
    w->y = PixelsFromTwips(top, twipsPerPixel_);
    Configure(window, *w, XCB_CONFIG_WINDOW_Y);
  }
}

void X11Platform::SetWidth(WindowId window, double width) {
  if (Window* w = Find(window)) {
    w->width = std::max(0, PixelsFromTwips(width, twipsPerPixel_));
    Configure(window, *w, XCB_CONFIG_WINDOW_WIDTH);
  }
}

void X11Platform::SetHeight(WindowId window, double height) {
  if (Window* w = Find(window)) {
    w->height = std::max(0, PixelsFromTwips(height, twipsPerPixel_));
    Configure(window, *w, XCB_CONFIG_WINDOW_HEIGHT);
  }
}

double X11Platform::Left(WindowId window) {
  const Window* w = Find(window);
  return w == nullptr ? 0 : w->x * static_cast<double>(twipsPerPixel_);
}

double X11Platform::Top(WindowId window) {
  const Window* w = Find(window);
  return w == nullptr ? 0 : w->y * static_cast<double>(twipsPerPixel_);
}

double X11Platform::Width(WindowId window) {
  const Window* w = Find(window);
  return w == nullptr ? 0 : w->width * static_cast<double>(twipsPerPixel_);
}

double X11Platform::Height(WindowId window) {
  const Window* w = Find(window);
  return w == nullptr ? 0 : w->height * static_cast<double>(twipsPerPixel_);
}

bool X11Platform::OnScreen(const Window& w) const {
  return w.xid != 0 && w.shown && !(aside_ && w.kind == WindowKind::Character);
}

void X11Platform::ShowWindow(WindowId window) {
  Window* w = Find(window);
  if (w == nullptr || w->xid == 0) return;
  w->shown = true;
  SendConfigure(*w);  // it appears where it was put, never first at 0, 0
  // A character shown while the others stand aside waits with them.
  if (OnScreen(*w)) MapNative(window, *w);
}

std::unique_ptr<Region> X11Platform::CreateRegion(const std::uint8_t* record,
                                                  std::uint32_t byteCount) {
  // Animation steps hand over the same few records again and again: comparing the bytes with
  // those of the last parse is far cheaper than parsing and hashing them anew.
  if (const auto it = parsedRecords_.find(record);
      it != parsedRecords_.end() && it->second.bytes.size() == byteCount &&
      (byteCount == 0 || std::memcmp(it->second.bytes.data(), record, byteCount) == 0)) {
    return std::make_unique<X11Region>(*it->second.region);
  }
  std::unique_ptr<X11Region> region = ParseRegionRecord(record, byteCount, mapping_.scale);
  if (region == nullptr) return nullptr;
  // Records live in a fixed table, so few addresses ever come; the bound is a safety net.
  if (parsedRecords_.size() >= 256) parsedRecords_.clear();
  parsedRecords_[record] =
      ParsedRecord{std::vector<std::uint8_t>(record, record + byteCount),
                   std::make_unique<X11Region>(*region)};
  return region;
}

bool X11Platform::SetWindowRegion(WindowId window, std::unique_ptr<Region> region) {
  Window* w = Find(window);
  const auto* r = dynamic_cast<const X11Region*>(region.get());
  if (w == nullptr || r == nullptr) return false;
  if (w->xid == 0) return true;
  if (!connection_->HasShape()) return false;
  if (connection_->Argb()) {
    ShapeLater(window, *w);
  } else {
    shapes_.Apply(w->xid, *r);
    SettleLater(window);
  }
  w->region = std::move(region);
  return true;
}

void X11Platform::SetWindowPicture(WindowId window, std::shared_ptr<Picture> picture) {
  Window* w = Find(window);
  if (w == nullptr) return;
  w->picture = std::move(picture);
  if (w->xid == 0) return;
  xcb_connection_t* c = connection_->Raw();
  auto* p = dynamic_cast<X11Picture*>(w->picture.get());
  // Pictures follow the windows' format (ConvertPictures); the server would refuse a
  // background of another depth.
  const xcb_pixmap_t pixmap =
      p == nullptr || p->Depth() != connection_->Current().depth ? 0 : p->Pixmap();
  if (inputShapeEachPicture_ && w->region != nullptr && connection_->HasShape()) {
    NewInputShape(*w);
    SettleLater(window);
  }
  if (pixmap != 0) {
    xcb_change_window_attributes(c, w->xid, XCB_CW_BACK_PIXMAP, &pixmap);
  } else {
    const std::uint32_t face = connection_->PixelOf(kButtonFaceRgb);
    xcb_change_window_attributes(c, w->xid, XCB_CW_BACK_PIXEL, &face);
  }
  // The server repaints from the new background; no pixels travel.
  xcb_clear_area(c, 0, w->xid, 0, 0, 0, 0);
  SendUnsentMap(*w);
}

bool X11Platform::SetTopmost(WindowId window) {
  Window* w = Find(window);
  if (w == nullptr || w->xid == 0) return false;
  w->shown = true;
  if (!w->topmost) {
    w->topmost = true;
    topmostOrder_.push_back(window);
    const xcb_atom_t above = connection_->Atom()._NET_WM_STATE_ABOVE;
    connection_->AddNetWmStates(w->xid, {above});
    // Told when something hides part of it, to put it back on top (MakeNativeWindow's events).
    const std::uint32_t events = XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE |
                                 XCB_EVENT_MASK_BUTTON_MOTION |
                                 XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(connection_->Raw(), w->xid, XCB_CW_EVENT_MASK, &events);
    // Once running, setting it again changes nothing; while the characters are aside it
    // waits for them to come back.
    if (!aside_) timers_.Set(coverCheckTimer_, kCoverCheckMs, true, TimerTable::NowNs());
  }
  SendConfigure(*w);
  if (!OnScreen(*w)) return true;
  const std::uint32_t stackAbove = XCB_STACK_MODE_ABOVE;
  xcb_configure_window(connection_->Raw(), w->xid, XCB_CONFIG_WINDOW_STACK_MODE, &stackAbove);
  MapNative(window, *w);
  RaiseOwnDialogs();
  return true;
}

std::optional<xcb_window_t> X11Platform::CoveringWindow() {
  if (topmostOrder_.empty() || aside_) return std::nullopt;
  xcb_connection_t* c = connection_->Raw();
  auto tree = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>(
      xcb_query_tree_reply(c, xcb_query_tree(c, connection_->Root()), nullptr), &std::free);
  if (!tree) return std::nullopt;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  // The children come bottom first: everything above the lowest topmost character counts.
  int lowest = count;
  for (int i = 0; i < count && lowest == count; ++i) {
    const auto it = byNative_.find(children[i]);
    if (it == byNative_.end()) continue;
    const Window* w = Find(it->second);
    if (w != nullptr && w->topmost && OnScreen(*w)) lowest = i;
  }
  std::vector<std::pair<xcb_window_t, xcb_get_window_attributes_cookie_t>> cookies;
  for (int i = lowest + 1; i < count; ++i)
    if (byNative_.count(children[i]) == 0)
      cookies.emplace_back(children[i], xcb_get_window_attributes(c, children[i]));
  std::vector<xcb_window_t> covering;  // bottom first
  for (const auto& [window, cookie] : cookies) {
    auto a = std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)>(
        xcb_get_window_attributes_reply(c, cookie, nullptr), &std::free);
    // Menus, tooltips and other programs' popups are meant to be above everything.
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect)
      covering.push_back(window);
  }
  for (auto it = covering.rbegin(); it != covering.rend(); ++it)
    if (!LeftAbove(*it)) return *it;
  return std::nullopt;
}

bool X11Platform::LeftAbove(xcb_window_t topLevel) {
  xcb_connection_t* c = connection_->Raw();
  const Atoms& a = connection_->Atom();
  const auto hasWmState = [&](xcb_window_t w) {
    auto r = std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)>(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, a.WM_STATE, a.WM_STATE, 0, 1),
                               nullptr),
        &std::free);
    return r && r->type == a.WM_STATE;
  };
  // The client is the window the window manager marked with WM_STATE: the top-level window
  // itself, or one a few frames down inside it.
  auto found = clientOf_.find(topLevel);
  if (found == clientOf_.end()) {
    xcb_window_t client = topLevel;
    std::vector<xcb_window_t> level = {topLevel};
    bool done = hasWmState(topLevel);
    for (int depth = 0; depth < 3 && !done && !level.empty(); ++depth) {
      std::vector<xcb_window_t> next;
      for (const xcb_window_t w : level) {
        auto t = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>(
            xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr), &std::free);
        if (!t) continue;
        const xcb_window_t* kids = xcb_query_tree_children(t.get());
        next.insert(next.end(), kids, kids + xcb_query_tree_children_length(t.get()));
      }
      for (const xcb_window_t w : next) {
        if (hasWmState(w)) {
          client = w;
          done = true;
          break;
        }
      }
      level = std::move(next);
    }
    // Frames come and go with their clients; the table is a cache, no record.
    if (clientOf_.size() >= 256) clientOf_.clear();
    found = clientOf_.emplace(topLevel, client).first;
  }
  const xcb_window_t client = found->second;
  // The program's own dialog and message boxes.
  if (IsOwnDialog(client)) return true;
  const std::vector<std::uint32_t> states =
      connection_->ReadCardinals(client, a._NET_WM_STATE, XCB_ATOM_ATOM);
  return std::find(states.begin(), states.end(), a._NET_WM_STATE_ABOVE) != states.end();
}

void X11Platform::RaiseTopmost(xcb_window_t above) {
  // In the order they became topmost, so that their order among themselves stays: each one
  // goes right above the one before, the first right above the window they belong over.
  xcb_window_t sibling = above;
  for (WindowId id : topmostOrder_) {
    const Window* w = Find(id);
    if (w == nullptr || !OnScreen(*w)) continue;
    if (sibling == 0) {
      const std::uint32_t stackAbove = XCB_STACK_MODE_ABOVE;
      xcb_configure_window(connection_->Raw(), w->xid, XCB_CONFIG_WINDOW_STACK_MODE,
                           &stackAbove);
    } else {
      const std::uint32_t values[] = {sibling, XCB_STACK_MODE_ABOVE};
      xcb_configure_window(connection_->Raw(), w->xid,
                           XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
      sibling = w->xid;
    }
  }
  RaiseOwnDialogs();
}

void X11Platform::RaiseOwnDialogs() {
  // The program's own dialog or message box stays above the characters: a character over
  // its OK button would leave no way to close it. The characters, which no window manager
  // stacks, go right below its frame (the window manager keeps the frame where it likes).
  xcb_connection_t* c = connection_->Raw();
  for (const auto& [client, topLevel] : ownDialogs_) {
    const std::uint32_t stackAbove = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, client, XCB_CONFIG_WINDOW_STACK_MODE, &stackAbove);
    for (auto it = topmostOrder_.rbegin(); it != topmostOrder_.rend(); ++it) {
      const Window* w = Find(*it);
      if (w == nullptr || !OnScreen(*w)) continue;
      const std::uint32_t values[] = {topLevel, XCB_STACK_MODE_BELOW};
      xcb_configure_window(c, w->xid, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE,
                           values);
    }
  }
}

void X11Platform::KeepAbove(xcb_window_t dialog) {
  ReleaseAbove(dialog);
  // The outermost window around it: a window manager's frame, or the dialog itself.
  xcb_connection_t* c = connection_->Raw();
  xcb_window_t topLevel = dialog;
  for (int depth = 0; depth < 8; ++depth) {
    auto tree = std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)>(
        xcb_query_tree_reply(c, xcb_query_tree(c, topLevel), nullptr), &std::free);
    if (!tree || tree->parent == 0 || tree->parent == connection_->Root()) break;
    topLevel = tree->parent;
  }
  ownDialogs_.push_back({dialog, topLevel});
  RaiseOwnDialogs();
}

void X11Platform::ReleaseAbove(xcb_window_t dialog) {
  ownDialogs_.erase(std::remove_if(ownDialogs_.begin(), ownDialogs_.end(),
                                   [dialog](const auto& d) { return d.first == dialog; }),
                    ownDialogs_.end());
}

bool X11Platform::IsOwnDialog(xcb_window_t window) const {
  return std::find(ownWindows_.begin(), ownWindows_.end(), window) != ownWindows_.end();
}

void X11Platform::RemoveOwnWindow(xcb_window_t window) {
  ReleaseAbove(window);
  ownWindows_.erase(std::remove(ownWindows_.begin(), ownWindows_.end(), window),
                    ownWindows_.end());
}

// ---- the drag loop

void X11Platform::RunMoveLoop(WindowId window) {
  Window* w = Find(window);
  if (w == nullptr || w->xid == 0 || move_) return;
  xcb_connection_t* c = connection_->Raw();
  auto pointer = std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)>(
      xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->Root()), nullptr),
      &std::free);
  // The button may be up already (the press waited in a yield): there is nothing to drag.
  if (!pointer || (pointer->mask & XCB_BUTTON_MASK_1) == 0) return;

  MoveState state;
  state.window = window;
  // From where the press was, so that the window keeps its offset to the pointer.
  const bool fromPress = lastPress_.window == window;
  state.anchorX = fromPress ? lastPress_.rootX : pointer->root_x;
  state.anchorY = fromPress ? lastPress_.rootY : pointer->root_y;
  state.startX = w->x;
  state.startY = w->y;
  state.x = w->x + mapping_.ProgramLength(pointer->root_x - state.anchorX);
  state.y = w->y + mapping_.ProgramLength(pointer->root_y - state.anchorY);
  state.pending = state.x != w->x || state.y != w->y;
  move_ = state;

  // The press gave us an implicit grab; an active one keeps the motion coming wherever the
  // pointer goes, as the window system's move loop does.
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  xcb_discard_reply(c, xcb_grab_pointer(c, 0, w->xid,
                                        XCB_EVENT_MASK_BUTTON_RELEASE |
                                            XCB_EVENT_MASK_POINTER_MOTION |
                                            XCB_EVENT_MASK_BUTTON_MOTION,
                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE,
                                        XCB_NONE, XCB_CURRENT_TIME)
                           .sequence);
  // Should the release never reach us (another program took the pointer), the button's
  // state still ends the drag.
  const int watch = timers_.Create([this, c](int) {
    if (!move_ || move_->done) return;
    auto now = std::unique_ptr<xcb_query_pointer_reply_t, decltype(&std::free)>(
        xcb_query_pointer_reply(c, xcb_query_pointer(c, connection_->Root()), nullptr),
        &std::free);
    if (!now || (now->mask & XCB_BUTTON_MASK_1) == 0)
      EndMove(now != nullptr, now ? now->root_x : 0, now ? now->root_y : 0);
  });
  constexpr int kWatchMs = 250;
  timers_.Set(watch, kWatchMs, true, TimerTable::NowNs());
  // The program's loop runs on meanwhile, its timers too, until the button is released.
  DispatchEvents(true);
  while (move_ && !move_->done) Pass(-1);
  timers_.Destroy(watch);
  xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
  move_.reset();
  Flush();
}

void X11Platform::EndMove(bool atPointer, int rootX, int rootY) {
  if (!move_ || move_->done) return;
  move_->done = true;
  if (atPointer) {
    move_->x = move_->startX + mapping_.ProgramLength(rootX - move_->anchorX);
    move_->y = move_->startY + mapping_.ProgramLength(rootY - move_->anchorY);
    if (Window* w = Find(move_->window)) {
      w->x = move_->x;
      w->y = move_->y;
      Configure(move_->window, *w, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y);
    }
  }
  move_->pending = false;
}

}  // namespace wisplet::platform::x11
