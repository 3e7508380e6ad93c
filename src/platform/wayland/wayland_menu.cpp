// The popup menu: the drawing module's menu in xdg popups, the first a popup of the badge's
// layer surface and each submenu one of its parent, with the popup grab closing it on a click
// anywhere else, and the program's timers and characters running on behind it.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "platform/drawn/drawing.h"
#include "platform/drawn/drawing_loader.h"
#include "platform/host/host.h"
#include "platform/host/terminal.h"
#include "platform/wayland/wayland_keys.h"
#include "platform/wayland/wayland_platform.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wisplet::platform::wayland {
// The menu's popups, one a pane, made, drawn again and dropped as the menu says; the seat's
// events while the menu is open, passed on to the pane they fall in.
class MenuPopups final : public PointerListener {
 public:
  MenuPopups(WaylandPlatform& platform, drawing::Menu& menu, zwlr_layer_surface_v1* badge,
             std::int32_t badgeX, std::int32_t badgeY)
      : platform_(platform),
        menu_(menu),
        badge_(badge),
        badgeX_(badgeX),
        badgeY_(badgeY),
        scale_(platform.DrawnScale()),
        buffers_(platform.display_->Shm(), scale_) {}
  ~MenuPopups() override {
    // The deepest first: a popup goes before its parent.
    for (auto it = popups_.rbegin(); it != popups_.rend(); ++it) Drop(it->second);
    // The surfaces are gone: nothing shows the buffers any more.
    for (const auto& [buffer, state] : shownBuffers_) wl_buffer_destroy(buffer);
  }
  MenuPopups(const MenuPopups&) = delete;
  MenuPopups& operator=(const MenuPopups&) = delete;

  void Apply() {
    const drawing::PaneChanges update = menu_.TakeUpdate();
    std::map<int, drawing::Pane> views;
    for (const drawing::Pane& view : menu_.Panes()) views[view.id] = view;
    // The deepest first: a popup goes before its parent, and a submenu's id is above its
    // parent's.
    std::vector<int> closed = update.closed;
    std::sort(closed.rbegin(), closed.rend());
    for (int id : closed) {
      const auto popup = popups_.find(id);
      if (popup == popups_.end()) continue;
      if (pointerPane_ == id) pointerPane_ = drawing::Menu::kNoPane;
      Drop(popup->second);
      popups_.erase(popup);
    }
    for (int id : update.opened) {
      const auto view = views.find(id);
      if (view != views.end()) Open(id, view->second);
    }
    for (int id : update.redrawn) {
      const auto view = views.find(id);
      const auto popup = popups_.find(id);
      if (view != views.end() && popup != popups_.end()) Draw(popup->second, view->second);
    }
  }

  // PointerListener: the menu's popups take the pointer while it is open.
  void PointerEnter(wl_surface* surface, double x, double y) override {
    pointerPane_ = PaneOf(surface);
    surface_ = surface;
    Motion(x, y);
  }
  void PointerLeave(wl_surface* surface) override {
    if (surface != surface_) return;
    if (pointerPane_ != drawing::Menu::kNoPane) menu_.Leave(pointerPane_);
    pointerPane_ = drawing::Menu::kNoPane;
    surface_ = nullptr;
  }
  void PointerMotion(double x, double y) override { Motion(x, y); }
  void PointerButton(std::uint32_t button, bool pressed) override {
    const int which = ButtonOfCode(button);
    if (which == 0) return;
    if (pressed)
      menu_.Press(pointerPane_, which, x_, y_);
    else
      menu_.Release(pointerPane_, which, x_, y_);
  }
  void PointerMoved(double, double) override {}
  void PointerFrame() override {}
  void PointerWheel(int notches) override {
    if (pointerPane_ != drawing::Menu::kNoPane) menu_.Wheel(pointerPane_, notches);
  }
  void KeyboardKey(std::uint32_t code, bool pressed) override {
    const drawn::Key key = KeyOfCode(code);
    if (pressed && key != drawn::Key::Other) menu_.KeyPress(key);
  }

  void Done(xdg_popup* popup) {
    // The compositor closed the popup (a click outside, another grab): the menu chooses
    // nothing, as Escape does.
    for (const auto& [id, p] : popups_)
      if (p.popup == popup) menu_.Cancel();
  }
  void Configure(xdg_surface* surface, std::uint32_t serial) {
    for (auto& [id, p] : popups_) {
      if (p.xdgSurface != surface) continue;
      xdg_surface_ack_configure(surface, serial);
      p.configured = true;
      Commit(p);
    }
  }

 private:
  struct Popup {
    wl_surface* surface = nullptr;
    xdg_surface* xdgSurface = nullptr;
    xdg_popup* popup = nullptr;
    ScreenRect place;  // device pixels, primary-relative
    std::int32_t logicalX = 0, logicalY = 0;
    wl_buffer* buffer = nullptr;  // the picture to show at the next commit
    bool configured = false;
  };

  static void SurfaceConfigure(void* data, xdg_surface* surface, std::uint32_t serial) {
    static_cast<MenuPopups*>(data)->Configure(surface, serial);
  }
  static void PopupConfigure(void*, xdg_popup*, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) {}
  static void PopupDone(void* data, xdg_popup* popup) { static_cast<MenuPopups*>(data)->Done(popup); }
  static void PopupRepositioned(void*, xdg_popup*, std::uint32_t) {}
  static void BufferReleased(void* data, wl_buffer* buffer) {
    auto* self = static_cast<MenuPopups*>(data);
    const auto it = self->shownBuffers_.find(buffer);
    if (it == self->shownBuffers_.end()) return;
    it->second.released = true;
    if (it->second.retired) self->DestroyBuffer(it);
  }
  static constexpr wl_buffer_listener kBufferListener = {BufferReleased};
  static constexpr xdg_surface_listener kSurfaceListener = {SurfaceConfigure};
  static constexpr xdg_popup_listener kPopupListener = {PopupConfigure, PopupDone, PopupRepositioned};

  // The menu keeps the scale it opened with, should the output's change meanwhile.
  int Scale() const { return scale_; }

  int PaneOf(wl_surface* surface) const {
    for (const auto& [id, p] : popups_)
      if (p.surface == surface) return id;
    return drawing::Menu::kNoPane;
  }

  void Motion(double x, double y) {
    // Outside every pane the menu wants the pointer's place on the screen: on the badge, the
    // only other surface of ours that sees it during the grab.
    const int s = Scale();
    const auto it = popups_.find(pointerPane_);
    if (it != popups_.end()) {
      x_ = static_cast<int>(x * s);
      y_ = static_cast<int>(y * s);
    } else {
      x_ = static_cast<int>((badgeX_ + x) * s);
      y_ = static_cast<int>((badgeY_ + y) * s);
    }
    menu_.Motion(pointerPane_, x_, y_);
  }

  void Open(int id, const drawing::Pane& view) {
    xdg_wm_base* base = platform_.display_->WmBase();
    if (base == nullptr) return;
    const int s = Scale();
    Popup p;
    p.place = view.place;
    p.logicalX = view.place.x / s;
    p.logicalY = view.place.y / s;
    // The parent: the pane that opened this one (the last open before it), else the badge.
    const Popup* parent = nullptr;
    for (const auto& [other, q] : popups_)
      if (other < id) parent = &q;
    const std::int32_t parentX = parent != nullptr ? parent->logicalX : badgeX_;
    const std::int32_t parentY = parent != nullptr ? parent->logicalY : badgeY_;
    p.surface = wl_compositor_create_surface(platform_.display_->Compositor());
    wl_surface_set_buffer_scale(p.surface, s);
    p.xdgSurface = xdg_wm_base_get_xdg_surface(base, p.surface);
    xdg_surface_add_listener(p.xdgSurface, &kSurfaceListener, this);
    xdg_positioner* positioner = xdg_wm_base_create_positioner(base);
    const std::int32_t width = std::max(1, (view.place.width + s - 1) / s);
    const std::int32_t height = std::max(1, (view.place.height + s - 1) / s);
    xdg_positioner_set_size(positioner, width, height);
    // The menu has flipped and clamped the pane inside the work area already: its top-left
    // corner goes where the pane's is, and sliding is only a safety net for rounding.
    xdg_positioner_set_anchor_rect(positioner, p.logicalX - parentX, p.logicalY - parentY, 1, 1);
    xdg_positioner_set_anchor(positioner, XDG_POSITIONER_ANCHOR_TOP_LEFT);
    xdg_positioner_set_gravity(positioner, XDG_POSITIONER_GRAVITY_BOTTOM_RIGHT);
    xdg_positioner_set_constraint_adjustment(positioner,
                                             XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_X |
                                                 XDG_POSITIONER_CONSTRAINT_ADJUSTMENT_SLIDE_Y);
    p.popup = xdg_surface_get_popup(p.xdgSurface, parent != nullptr ? parent->xdgSurface : nullptr,
                                    positioner);
    xdg_positioner_destroy(positioner);
    xdg_popup_add_listener(p.popup, &kPopupListener, this);
    if (parent == nullptr) zwlr_layer_surface_v1_get_popup(badge_, p.popup);
    // The grab names the press that opened the menu; a submenu's grab takes it over.
    xdg_popup_grab(p.popup, platform_.display_->Seat(), platform_.display_->LastButtonSerial());
    wl_surface_commit(p.surface);
    auto& placed = popups_[id] = p;
    Draw(placed, view);
  }

  void Draw(Popup& p, const drawing::Pane& view) {
    if (view.picture.data == nullptr) return;
    const drawing::Picture& image = view.picture;
    const int s = Scale();
    const int width = std::max(1, (image.Width() + s - 1) / s);
    const int height = std::max(1, (image.Height() + s - 1) / s);
    wl_buffer* buffer = buffers_.Make(width, height, [&](std::uint32_t* pixels) {
      const int stride = width * s;
      std::fill(pixels, pixels + static_cast<std::size_t>(stride) * height * s, 0u);
      for (int y = 0; y < image.Height(); ++y)
        std::memcpy(pixels + static_cast<std::size_t>(y) * stride, image.data + y * image.stride,
                    static_cast<std::size_t>(image.Width()) * 4);
    });
    if (buffer == nullptr) return;
    wl_buffer_add_listener(buffer, &kBufferListener, this);
    shownBuffers_[buffer] = BufferState{};
    Retire(p.buffer);
    p.buffer = buffer;
    if (p.configured) Commit(p);
  }

  void Commit(Popup& p) {
    if (p.buffer == nullptr) return;
    wl_surface_attach(p.surface, p.buffer, 0, 0);
    shownBuffers_[p.buffer].released = false;
    wl_surface_damage(p.surface, 0, 0, std::numeric_limits<std::int32_t>::max(),
                      std::numeric_limits<std::int32_t>::max());
    wl_surface_commit(p.surface);
  }

  // A picture the compositor may still read stays until it says it is done with it: sway
  // takes a popup whose shown buffer goes for one unmapped, and the pointer leaves it.
  struct BufferState {
    bool released = true;
    bool retired = false;
  };
  void Retire(wl_buffer* buffer) {
    const auto it = shownBuffers_.find(buffer);
    if (it == shownBuffers_.end()) return;
    it->second.retired = true;
    if (it->second.released) DestroyBuffer(it);
  }
  void DestroyBuffer(std::map<wl_buffer*, BufferState>::iterator it) {
    wl_buffer_destroy(it->first);
    shownBuffers_.erase(it);
  }

  void Drop(Popup& p) {
    if (surface_ == p.surface) surface_ = nullptr;
    if (p.popup != nullptr) xdg_popup_destroy(p.popup);
    if (p.xdgSurface != nullptr) xdg_surface_destroy(p.xdgSurface);
    if (p.surface != nullptr) wl_surface_destroy(p.surface);
    Retire(p.buffer);
    p = Popup{};
  }

  WaylandPlatform& platform_;
  drawing::Menu& menu_;
  zwlr_layer_surface_v1* badge_;
  std::int32_t badgeX_, badgeY_;  // the badge's place, program pixels, primary-relative
  const int scale_;  // device pixels per program pixel
  BufferMaker buffers_;
  std::map<int, Popup> popups_;
  std::map<wl_buffer*, BufferState> shownBuffers_;
  int pointerPane_ = drawing::Menu::kNoPane;
  wl_surface* surface_ = nullptr;
  int x_ = 0, y_ = 0;  // the pointer's last place in its pane (device pixels)
};

drawing::Drawing* WaylandPlatform::Drawing(const char* what) {
  // No Xft.dpi here: the output's scale over 96 DPI. Only a menu or dialog being made asks,
  // so none holds the drawing of an old scale when it is made anew.
  const double dpi = 96.0 * drawnScale_;
  if (!drawing_ || drawing_->Dpi() != dpi) {
    const drawing::Library* library = drawing::Load(what);
    if (library == nullptr) return nullptr;
    drawing_ = library->AtDpi(dpi);
  }
  return drawing_.get();
}

void WaylandPlatform::HandBackKeyboard(WindowId badge) {
  Window* w = Find(badge);
  if (w == nullptr || w->surface == nullptr) return;
  DropSurface(*w);
  MakeSurface(badge, *w);
  Touch(*w);
}

void WaylandPlatform::PrepareDrawing() {
  // Said at the menu itself, where the module is missing.
  const double dpi = 96.0 * drawnScale_;
  if (drawing_ && drawing_->Dpi() == dpi) return;
  if (const drawing::Library* library = drawing::LoadQuietly()) drawing_ = library->AtDpi(dpi);
}

std::optional<int> WaylandPlatform::PopupMenu(const std::vector<MenuEntry>& entries) {
  // The menu opens at the press on the badge that asked for it.
  Window* badge = Find(lastPress_.window);
  if (badge == nullptr || badge->layer == nullptr || !badge->configured ||
      display_->WmBase() == nullptr) {
    host::Complain("the menu needs a press on the badge and xdg-shell popups");
    return std::nullopt;
  }
  const std::int32_t badgeX = badge->sentX, badgeY = badge->sentY;
  zwlr_layer_surface_v1* badgeLayer = badge->layer;
  wl_surface* badgeSurface = badge->surface;
  const int s = drawnScale_;
  const ScreenRect work{(layout_.workArea.x - layout_.primary.x) * s,
                        (layout_.workArea.y - layout_.primary.y) * s, layout_.workArea.width * s,
                        layout_.workArea.height * s};
  const int pointerX = static_cast<int>((badgeX + lastPress_.x) * s);
  const int pointerY = static_cast<int>((badgeY + lastPress_.y) * s);

  drawing::Drawing* drawing = Drawing("the menu");
  if (drawing == nullptr) return std::nullopt;
  drawn::MonotonicClock clock;
  const std::unique_ptr<drawing::Menu> opened =
      drawing->OpenMenu(entries, clock, work, pointerX, pointerY);
  drawing::Menu& menu = *opened;
  // The popup's grab brings it the keys on KWin, as xdg-shell says. wlroots leaves them with
  // the surface that has the keyboard, so there the badge takes the keyboard while its menu is
  // open, with the exclusive focus: sway gives a layer surface the keyboard on its own only so,
  // and only in the top and overlay layers (on demand, only at a click on it after the change,
  // which the menu's press came before), so the badge stands in the top layer meanwhile, where
  // the layer shell lets it move. Not on KWin: a layer surface that had the keyboard stays its
  // active window once it gives it up, so the window that had the keys would not get them back.
  const bool takeKeyboard = display_->Wlroots();
  const bool lift = takeKeyboard && display_->LayerShellVersion() >= 2;
  if (takeKeyboard) {
    if (lift) zwlr_layer_surface_v1_set_layer(badgeLayer, ZWLR_LAYER_SHELL_V1_LAYER_TOP);
    zwlr_layer_surface_v1_set_keyboard_interactivity(badgeLayer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(badgeSurface);
  }
  {
    MenuPopups popups(*this, menu, badgeLayer, badgeX, badgeY);
    display_->SetPointerListener(&popups);
    while (!menu.Closed()) {
      popups.Apply();
      const std::optional<std::int64_t> due = menu.TimerDue();
      const std::int64_t now = clock.NowMs();
      Pass(due ? static_cast<int>(std::max<std::int64_t>(0, *due - now)) : -1);
      if (const std::optional<std::int64_t> d = menu.TimerDue(); d && clock.NowMs() >= *d)
        menu.Timer();
      // The badge may have gone meanwhile (a command from elsewhere): the menu goes with it.
      Window* still = Find(lastPress_.window);
      if (still == nullptr || still->layer != badgeLayer) {
        menu.Cancel();
        badgeLayer = nullptr;
      }
    }
    popups.Apply();
    display_->SetPointerListener(this);
  }
  if (badgeLayer != nullptr && takeKeyboard) {
    zwlr_layer_surface_v1_set_keyboard_interactivity(badgeLayer,
                                                     ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
    if (lift) zwlr_layer_surface_v1_set_layer(badgeLayer, ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM);
    wl_surface_commit(badgeSurface);
  } else if (badgeLayer != nullptr) {
    HandBackKeyboard(lastPress_.window);
  }
  // The pointer's state comes afresh with its next enter.
  pointerSurface_ = nullptr;
  leftHeld_ = false;
  Flush();
  return menu.Chosen();
}

}  // namespace wisplet::platform::wayland
