// The program's windows as layer surfaces, placed by their margins (or the characters as
// subsurfaces of the characters' layer, placed by their positions): buffers and input regions,
// presses and the drag, which follows the pointer through surface-local motion, and the raise
// of a pressed character.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/linux_desktop/twips.h"
#include "platform/region_data.h"
#include "platform/wayland/wayland_keys.h"
#include "platform/wayland/wayland_platform.h"
#include "platform/wayland/wayland_press_cores.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace wisplet::platform::wayland {
namespace {

struct SurfaceData {
  WaylandPlatform* platform;
  WindowId window;
};

// The layer surface's events, handed over as libwayland decoded them: sway sends hundreds of
// configures a second to the characters, and a dispatcher of our own takes each without the
// foreign-function call a listener costs. The events in the protocol's order:
// configure(serial, width, height), closed().
int LayerEvent(const void*, void* target, std::uint32_t opcode, const wl_message*, wl_argument* args) {
  auto* layer = static_cast<zwlr_layer_surface_v1*>(target);
  auto* d = static_cast<SurfaceData*>(wl_proxy_get_user_data(static_cast<wl_proxy*>(target)));
  constexpr std::uint32_t kConfigure = 0, kClosed = 1;
  if (opcode == kConfigure)
    d->platform->Configured(d->window, layer, args[0].u);
  else if (opcode == kClosed)
    d->platform->Closed(d->window, layer);
  return 0;
}

void DestroyLayer(zwlr_layer_surface_v1* layer) {
  delete static_cast<SurfaceData*>(wl_proxy_get_user_data(reinterpret_cast<wl_proxy*>(layer)));
  zwlr_layer_surface_v1_destroy(layer);
}

void DragSynced(void* data, wl_callback*, std::uint32_t) {
  static_cast<WaylandPlatform*>(data)->SyncDone();
}
const wl_callback_listener kSyncListener = {DragSynced};

std::int32_t Pixels(double twips) { return linux_desktop::PixelsFromTwips(twips, 15); }

}  // namespace

WaylandPlatform::Window* WaylandPlatform::Find(WindowId window) {
  const auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

WindowId WaylandPlatform::ByNative(wl_surface* surface) const {
  if (surface == nullptr) return 0;
  for (const auto& [id, w] : windows_)
    if (w.surface == surface) return id;
  return 0;
}

WindowId WaylandPlatform::CreateWindow(WindowKind kind) {
  const WindowId id = nextWindow_++;
  windows_[id].kind = kind;
  return id;
}

void WaylandPlatform::DestroyWindow(WindowId window) {
  Window* w = Find(window);
  if (w == nullptr) return;
  DropSurface(*w);
  windows_.erase(window);
  std::erase(stack_, window);
  if (drag_ && drag_->window == window) drag_->done = true;
}

void WaylandPlatform::MakeSurface(WindowId id, Window& w) {
  const Output* primary = Primary();
  if (w.kind == WindowKind::Hidden || w.surface != nullptr || primary == nullptr) return;
  w.surface = wl_compositor_create_surface(display_->Compositor());
  if (w.kind == WindowKind::Character && Subsurfaces()) {
    MakeSubsurface(id, w);
    return;
  }
  // Characters above ordinary windows, below full-screen ones unless they are to stay in front;
  // the badge is an ordinary window that others may cover.
  std::uint32_t layer = ZWLR_LAYER_SHELL_V1_LAYER_BOTTOM;
  if (w.kind == WindowKind::Character)
    layer = settings_.showOverFullScreen ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_TOP;
  w.layer = zwlr_layer_shell_v1_get_layer_surface(display_->LayerShell(), w.surface,
                                                  primary->output, layer, "wisplet");
  if (w.kind == WindowKind::Character) Restack(id);
  // The dispatcher's data lives with the layer surface (DropSurface frees it).
  wl_proxy_add_dispatcher(reinterpret_cast<wl_proxy*>(w.layer), LayerEvent, nullptr, new SurfaceData{this, id});
  zwlr_layer_surface_v1_set_anchor(w.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT);
  // -1: placed from the output's own corner, over panels, moving nothing else.
  zwlr_layer_surface_v1_set_exclusive_zone(w.layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(w.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  const std::int32_t width = std::max(1, w.width), height = std::max(1, w.height);
  zwlr_layer_surface_v1_set_size(w.layer, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  zwlr_layer_surface_v1_set_margin(w.layer, w.y, 0, 0, w.x);
  wl_surface_set_buffer_scale(w.surface, scale_);
  w.sentScale = scale_;
  // The first commit carries no buffer: the compositor answers with a configure.
  wl_surface_commit(w.surface);
  w.configured = false;
  w.sentAny = false;
  w.sentBuffer = nullptr;
  w.sentShape.reset();
  w.sentX = w.x, w.sentY = w.y, w.sentWidth = width, w.sentHeight = height;
}

void WaylandPlatform::DropSurface(Window& w) {
  DropFrame(w);
  DropOldSurface(w);
  if (w.layer != nullptr) DestroyLayer(w.layer);
  if (w.subsurface != nullptr) {
    wl_subsurface_destroy(w.subsurface);
    // Its cores leave the characters' layer with it.
    characters_.coresChanged = true;
  }
  if (w.surface != nullptr) {
    if (pointerSurface_ == w.surface) pointerSurface_ = nullptr;
    wl_surface_destroy(w.surface);
  }
  w.layer = nullptr;
  w.subsurface = nullptr;
  w.surface = nullptr;
  w.configured = false;
  w.ack = PendingAck{};
}

void WaylandPlatform::DropOldSurface(Window& w) {
  if (w.oldLayer != nullptr) DestroyLayer(w.oldLayer);
  if (w.oldSurface != nullptr) {
    if (pointerSurface_ == w.oldSurface) pointerSurface_ = nullptr;
    wl_surface_destroy(w.oldSurface);
  }
  w.oldLayer = nullptr;
  w.oldSurface = nullptr;
}

void WaylandPlatform::Configured(WindowId window, zwlr_layer_surface_v1* layer, std::uint32_t serial) {
  Window* w = Find(window);
  if (w == nullptr || layer == nullptr) return;
  if (layer != w->layer) {  // the surface a raise replaced, still shown
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    return;
  }
  // sway answers every move of any layer surface with a configure of each one on the output,
  // the size unchanged: only the first calls for a commit (PendingAck).
  w->ack.Take(serial, !w->configured);
  if (!w->configured) Touch(*w);
  w->configured = true;
}

void WaylandPlatform::Closed(WindowId window, zwlr_layer_surface_v1* layer) {
  Window* w = Find(window);
  if (w == nullptr) return;
  if (layer == w->oldLayer) {
    DropOldSurface(*w);
    return;
  }
  if (layer != w->layer) return;
  // The compositor took the surface away (its output went): a new one on the primary.
  DropSurface(*w);
  if (w->shown) MakeSurface(window, *w);
}

void WaylandPlatform::Restack(WindowId id) {
  std::erase(stack_, id);
  if (display_->NewLayerSurfacesBelow())
    stack_.insert(stack_.begin(), id);
  else
    stack_.push_back(id);
}

void WaylandPlatform::BringToFront(WindowId id) {
  Window* pressed = Find(id);
  if (pressed == nullptr || pressed->kind != WindowKind::Character || stack_.empty() || stack_.back() == id)
    return;
  if (pressed->subsurface != nullptr) {
    // Right above the front one, with the characters' layer's next commit.
    const Window* front = Find(stack_.back());
    if (front == nullptr || front->surface == nullptr) return;
    wl_subsurface_place_above(pressed->subsurface, front->surface);
    std::erase(stack_, id);
    stack_.push_back(id);
    characters_.commitPending = true;
    return;
  }
  // Made afresh, a surface goes up (or down) at once; the old one stays until the new one
  // shows, so that nothing blinks.
  const auto remake = [this](WindowId which) {
    Window* w = Find(which);
    if (w == nullptr || w->surface == nullptr || !w->configured) return;
    DropOldSurface(*w);
    DropFrame(*w);
    // A configure still to acknowledge is the old surface's: it goes now, not to the new one.
    AckIfDue(w->layer, w->ack, 0, true);
    w->oldSurface = w->surface;
    w->oldLayer = w->layer;
    w->surface = nullptr;
    w->layer = nullptr;
    w->configured = false;
    MakeSurface(which, *w);
    Touch(*w);
  };
  if (!display_->NewLayerSurfacesBelow()) {
    remake(id);
    return;
  }
  const std::vector<WindowId> frontToBack(stack_.rbegin(), stack_.rend());
  for (const WindowId other : frontToBack)
    if (other != id) remake(other);
}

void WaylandPlatform::AckIfDue(zwlr_layer_surface_v1* layer, PendingAck& ack, std::int64_t nowNs, bool now) {
  if (!ack.pending || layer == nullptr) return;
  if (!now && !ack.soon && nowNs - ack.lastNs < kAckGapNs) return;
  zwlr_layer_surface_v1_ack_configure(layer, ack.serial);
  ack.pending = ack.soon = false;
  ack.lastNs = nowNs;
}

void WaylandPlatform::Flush() {
  const std::int64_t now = linux_desktop::TimerTable::NowNs();
  for (auto& [id, w] : windows_) {
    AckIfDue(w.layer, w.ack, now);
    if (w.dirty) Send(id, w);
  }
  CommitCharacterLayer();
  AckIfDue(area_.layer, area_.ack, now);
  if (wl_display_flush(display_->Raw()) < 0 && errno != EAGAIN) Lost();
}

void WaylandPlatform::Send(WindowId id, Window& w) {
  if (w.surface == nullptr || !w.configured) return;
  // While the compositor has not yet taken the drag's last move, the next one waits: the
  // pointer's motion is measured from the place the compositor has.
  const bool dragged = drag_ && drag_->window == id && !drag_->done && drag_->mode == Drag::Mode::Surface;
  if (dragged && drag_->syncPending) return;
  w.dirty = false;
  const std::int32_t width = std::max(1, w.width), height = std::max(1, w.height);
  bool changed = !w.sentAny;
  const bool resized = width != w.sentWidth || height != w.sentHeight;
  if (resized) {
    if (w.layer != nullptr)
      zwlr_layer_surface_v1_set_size(w.layer, static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
    w.sentWidth = width;
    w.sentHeight = height;
    changed = true;
  }
  const bool moved = w.x != w.sentX || w.y != w.sentY;
  if ((moved || !w.sentAny) && w.subsurface != nullptr) {
    // No commit of its own: the characters' layer carries the place (Flush).
    wl_subsurface_set_position(w.subsurface, w.x, w.y);
    characters_.commitPending = true;
    characters_.coresChanged = true;
    if (dragged && moved) {
      drag_->syncPending = true;
      drag_->syncX = w.x;
      drag_->syncY = w.y;
      dragSyncWanted_ = true;
    }
    w.sentX = w.x;
    w.sentY = w.y;
  } else if (moved || !w.sentAny) {
    zwlr_layer_surface_v1_set_margin(w.layer, w.y, 0, 0, w.x);
    w.sentX = w.x;
    w.sentY = w.y;
    changed = true;
  }
  WaylandPicture* picture = dynamic_cast<WaylandPicture*>(w.picture.get());
  if (picture == nullptr) picture = blank_.get();
  wl_buffer* buffer = picture->BufferFor(*buffers_, w.shape.get(), width, height);
  // A new scale goes with a buffer of that scale in the same commit: a buffer whose size is
  // no multiple of the surface's scale is a protocol error.
  const bool rescaled = buffer != nullptr && w.sentScale != buffers_->Scale();
  if (rescaled) {
    wl_surface_set_buffer_scale(w.surface, buffers_->Scale());
    w.sentScale = buffers_->Scale();
  }
  if (buffer != nullptr && (buffer != w.sentBuffer || rescaled)) {
    wl_surface_attach(w.surface, buffer, 0, 0);
    if (display_->CompositorVersion() >= 4)
      wl_surface_damage_buffer(w.surface, 0, 0, std::numeric_limits<std::int32_t>::max(),
                               std::numeric_limits<std::int32_t>::max());
    else
      wl_surface_damage(w.surface, 0, 0, std::numeric_limits<std::int32_t>::max(),
                        std::numeric_limits<std::int32_t>::max());
    w.sentBuffer = buffer;
    changed = true;
  }
  // Clicks beside the character, where the shape cuts the box away, go to what is below.
  // A box without a shape is as large as the window.
  const bool sameShape = w.sentAny && ((w.shape == nullptr && w.sentShape == nullptr && !resized) ||
                                       (w.shape != nullptr && w.sentShape != nullptr &&
                                        w.shape->SameAs(*w.sentShape)));
  if (!sameShape) {
    // Where the characters' layer takes the presses on a character's cores, the subsurface
    // takes the rest of its shape.
    const bool rim = w.subsurface != nullptr && PressesOnLayer();
    if (w.shape == nullptr) {
      wl_region* input = wl_compositor_create_region(display_->Compositor());
      if (!rim) wl_region_add(input, 0, 0, width, height);
      wl_surface_set_input_region(w.surface, input);
      wl_region_destroy(input);
      w.sentCores.assign(rim ? 1 : 0, RegionRectPx{0, 0, width, height});
    } else {
      const InputShape& input = InputRegion(*w.shape, rim);
      wl_surface_set_input_region(w.surface, input.region);
      w.sentCores = input.cores;
    }
    if (rim) characters_.coresChanged = true;
    w.sentShape = w.shape;
    changed = true;
  }
  w.sentAny = true;
  if (!changed || w.sentBuffer == nullptr) return;
  AskFrame(id, w);
  wl_surface_commit(w.surface);
  if (w.subsurface != nullptr) characters_.stepped = true;
  // The new surface of a raise shows from this commit on; the old one goes in the same breath.
  if (w.oldSurface != nullptr) DropOldSurface(w);
  if (dragged && moved && w.subsurface == nullptr) {
    drag_->syncPending = true;
    drag_->syncX = w.x;
    drag_->syncY = w.y;
    dragSync_ = wl_display_sync(display_->Raw());
    wl_callback_add_listener(dragSync_, &kSyncListener, this);
  }
}

const WaylandPlatform::InputShape& WaylandPlatform::InputRegion(const WaylandRegion& shape, bool rim) {
  for (const InputShape& known : inputRegions_)
    if (known.rim == rim && known.shape.SameAs(shape)) return known;
  // The animation shows the same few shapes again and again; the bound is a safety net.
  if (inputRegions_.size() >= kMaxInputRegions) DropInputRegions();
  wl_region* region = wl_compositor_create_region(display_->Compositor());
  for (const RegionRectPx& r : shape.Rects())
    wl_region_add(region, r.left, r.top, r.right - r.left, r.bottom - r.top);
  std::vector<RegionRectPx> cores;
  if (rim) {
    cores = PressCores(shape.Rects());
    for (const RegionRectPx& r : cores) wl_region_subtract(region, r.left, r.top, r.right - r.left, r.bottom - r.top);
  }
  inputRegions_.push_back({shape, rim, region, std::move(cores)});
  return inputRegions_.back();
}

void WaylandPlatform::DropInputRegions() {
  for (const InputShape& known : inputRegions_) wl_region_destroy(known.region);
  inputRegions_.clear();
}

void WaylandPlatform::SyncDone() {
  if (dragSync_ != nullptr) wl_callback_destroy(dragSync_);
  dragSync_ = nullptr;
  if (!drag_) return;
  // Every motion from here on is measured from the place this sync confirms.
  drag_->syncPending = false;
  drag_->baseX = drag_->syncX;
  drag_->baseY = drag_->syncY;
}

// ---- places and sizes

void WaylandPlatform::MoveWindow(WindowId window, double left, double top, double width,
                                 double height) {
  Window* w = Find(window);
  if (w == nullptr) return;
  w->x = Pixels(left);
  w->y = Pixels(top);
  w->width = std::max(0, Pixels(width));
  w->height = std::max(0, Pixels(height));
  Touch(*w);
}

void WaylandPlatform::SetPixels(WindowId window, std::int32_t Window::*field, double twips) {
  Window* w = Find(window);
  if (w == nullptr) return;
  const bool size = field == &Window::width || field == &Window::height;
  w->*field = size ? std::max(0, Pixels(twips)) : Pixels(twips);
  Touch(*w);
}

double WaylandPlatform::TwipsOf(WindowId window, std::int32_t Window::*field) {
  const Window* w = Find(window);
  return w == nullptr ? 0 : w->*field * static_cast<double>(kTwipsPerPixel);
}

void WaylandPlatform::SetLeft(WindowId window, double left) { SetPixels(window, &Window::x, left); }
void WaylandPlatform::SetTop(WindowId window, double top) { SetPixels(window, &Window::y, top); }
void WaylandPlatform::SetWidth(WindowId window, double width) { SetPixels(window, &Window::width, width); }
void WaylandPlatform::SetHeight(WindowId window, double height) { SetPixels(window, &Window::height, height); }
double WaylandPlatform::Left(WindowId window) { return TwipsOf(window, &Window::x); }
double WaylandPlatform::Top(WindowId window) { return TwipsOf(window, &Window::y); }
double WaylandPlatform::Width(WindowId window) { return TwipsOf(window, &Window::width); }
double WaylandPlatform::Height(WindowId window) { return TwipsOf(window, &Window::height); }

void WaylandPlatform::ShowWindow(WindowId window) {
  Window* w = Find(window);
  if (w == nullptr || w->kind == WindowKind::Hidden) return;
  w->shown = true;
  MakeSurface(window, *w);
  Touch(*w);
}

bool WaylandPlatform::SetTopmost(WindowId window) {
  // The characters' layer is above every ordinary window already; within it the compositor
  // decides the order.
  Window* w = Find(window);
  if (w == nullptr || w->kind == WindowKind::Hidden) return false;
  ShowWindow(window);
  return true;
}

// ---- shapes and pictures

std::unique_ptr<Region> WaylandPlatform::CreateRegion(const std::uint8_t* record,
                                                      std::uint32_t byteCount) {
  // Animation steps hand over the same few records again and again: comparing the bytes with
  // those of the last parse is far cheaper than parsing them anew.
  if (const auto it = parsedRecords_.find(record);
      it != parsedRecords_.end() && it->second.bytes.size() == byteCount &&
      (byteCount == 0 || std::memcmp(it->second.bytes.data(), record, byteCount) == 0))
    return std::make_unique<WaylandRegion>(*it->second.region);
  std::optional<std::vector<RegionRectPx>> rects = ParseRegionData(record, byteCount);
  if (!rects) return nullptr;
  auto region = std::make_shared<const WaylandRegion>(std::move(*rects));
  // Records live in a fixed table, so few addresses ever come; the bound is a safety net.
  if (parsedRecords_.size() >= 256) parsedRecords_.clear();
  parsedRecords_[record] = ParsedRecord{std::vector<std::uint8_t>(record, record + byteCount), region};
  return std::make_unique<WaylandRegion>(*region);
}

bool WaylandPlatform::SetWindowRegion(WindowId window, std::unique_ptr<Region> region) {
  Window* w = Find(window);
  auto* r = dynamic_cast<WaylandRegion*>(region.get());
  if (w == nullptr || r == nullptr) return false;
  region.release();
  w->shape = std::shared_ptr<const WaylandRegion>(r);
  Touch(*w);
  return true;
}

void WaylandPlatform::SetWindowPicture(WindowId window, std::shared_ptr<Picture> picture) {
  Window* w = Find(window);
  if (w == nullptr) return;
  w->picture = std::move(picture);
  Touch(*w);
}

// ---- the pointer

void WaylandPlatform::PointerEnter(wl_surface* surface, double x, double y) {
  pointerSurface_ = surface;
  pointerX_ = x;
  pointerY_ = y;
  if (const Window* w = Find(ByNative(surface)); w != nullptr && w->kind == WindowKind::ControlHandle)
    PrepareDrawing();
  FromCharacterLayer();
  // Going over to the characters' layer mid-drag, the pointer's new place comes with the
  // enter alone: it counts as motion.
  if (!characters_.catching || !drag_ || drag_->done) return;
  if (drag_->mode == Drag::Mode::Undecided) drag_->frameMotion = true;
  if (drag_->mode == Drag::Mode::Surface) FollowDrag();
}

void WaylandPlatform::PointerLeave(wl_surface* surface) {
  if (pointerSurface_ == surface) pointerSurface_ = nullptr;
  // While the characters' layer catches the pointer, it goes between that layer and the
  // pressed subsurface, a leave and an enter sent together: a leave counts once the events
  // that came with it are handled and none was an enter (DeliverPresses).
  if (characters_.catching) {
    pointerLeftCatch_ = true;
    return;
  }
  PointerTakenAway();
}

void WaylandPlatform::PointerTakenAway() {
  // While the button is held the compositor keeps the pointer on the pressed surface; a leave
  // then means the pointer was taken away, and the drag ends where it is.
  if (drag_) drag_->done = true;
  leftHeld_ = false;
  // Taken away before a drag began, the release may never come here: the characters' layer
  // lets the pointer go now (a drag's end does so itself).
  if (!drag_) CatchPointer(false);
}

void WaylandPlatform::FollowDrag() {
  Window* w = Find(drag_->window);
  if (w == nullptr) return;
  if (drag_->mode == Drag::Mode::Relative) {
    w->x = drag_->startX + static_cast<std::int32_t>(std::lround(drag_->movedX));
    w->y = drag_->startY + static_cast<std::int32_t>(std::lround(drag_->movedY));
  } else {
    // By the pointer's place, or (the mode not decided yet) where it is so far.
    w->x = drag_->baseX + static_cast<std::int32_t>(std::floor(pointerX_) - std::floor(drag_->anchorX));
    w->y = drag_->baseY + static_cast<std::int32_t>(std::floor(pointerY_) - std::floor(drag_->anchorY));
  }
  Touch(*w);
}

void WaylandPlatform::PointerMoved(double dx, double dy) {
  if (!drag_ || drag_->done) return;
  if (drag_->mode == Drag::Mode::Undecided) {
    drag_->frameRelative = drag_->frameRelative || dx != 0 || dy != 0;
  } else if (drag_->mode == Drag::Mode::Relative) {
    drag_->movedX += dx;
    drag_->movedY += dy;
    FollowDrag();
  }
}

void WaylandPlatform::PointerMotion(double x, double y) {
  pointerX_ = x;
  pointerY_ = y;
  FromCharacterLayer();
  if (!drag_ || drag_->done) return;
  if (drag_->mode == Drag::Mode::Undecided) drag_->frameMotion = true;
  if (drag_->mode == Drag::Mode::Surface) FollowDrag();
}

void WaylandPlatform::PointerFrame() {
  if (!drag_ || drag_->done || drag_->mode != Drag::Mode::Undecided || !drag_->frameMotion) return;
  // Nothing has moved yet, so the surface-local place is in the coordinates of the press on
  // every compositor: the motion so far is the pointer's place less the press's.
  drag_->mode = drag_->frameRelative ? Drag::Mode::Relative : Drag::Mode::Surface;
  drag_->movedX = std::floor(pointerX_) - std::floor(drag_->anchorX);
  drag_->movedY = std::floor(pointerY_) - std::floor(drag_->anchorY);
  FollowDrag();
}

void WaylandPlatform::PointerButton(std::uint32_t button, bool pressed) {
  if (button == BTN_LEFT) leftHeld_ = pressed;
  if (!pressed) {
    if (button == BTN_LEFT && drag_) drag_->done = true;
    // Not dragged: the pointer goes where it likes again (a drag's end does this itself).
    if (button == BTN_LEFT && !drag_) CatchPointer(false);
    return;
  }
  if (drag_) return;
  WindowId window = ByNative(pointerSurface_);
  double x = pointerX_, y = pointerY_;
  // On the characters' layer, or on a character's rim: the front character whose picture
  // shows there takes the press, whichever of the surfaces the compositor found (a rim lies
  // above every core, the front character's too).
  const Window* on = Find(window);
  const bool onLayer = pointerSurface_ != nullptr && pointerSurface_ == characters_.surface;
  if (PressesOnLayer() && (onLayer || (on != nullptr && on->subsurface != nullptr))) {
    const double layerX = x + (onLayer ? 0 : on->sentX), layerY = y + (onLayer ? 0 : on->sentY);
    if (const WindowId front = CharacterAt(static_cast<std::int32_t>(std::floor(layerX)),
                                           static_cast<std::int32_t>(std::floor(layerY)));
        front != 0) {
      window = front;
      x = layerX - Find(front)->sentX;
      y = layerY - Find(front)->sentY;
    }
  }
  if (window == 0) return;
  // sway 1.7 keeps the pointer on a pressed layer surface but not on a pressed subsurface of
  // one: the characters' layer takes it from the press on, so that a drag keeps it however fast
  // the pointer goes.
  if (button == BTN_LEFT && Find(window)->subsurface != nullptr) CatchPointer(true);
  const int which = ButtonOfCode(button);
  if (which == 0) return;
  // Handled once the events of this dispatch are all in: a handler may run a loop of its own.
  presses_.push_back({window, which, x, y});
}

void WaylandPlatform::DeliverPresses() {
  if (pointerLeftCatch_) {
    pointerLeftCatch_ = false;
    if (pointerSurface_ == nullptr) PointerTakenAway();
  }
  while (!presses_.empty()) {
    const Press p = presses_.front();
    presses_.pop_front();
    if (Find(p.window) == nullptr || sink_ == nullptr) continue;
    lastPress_ = p;
    // A pressed character comes in front of the others: at once where the others are made
    // afresh; else once the press is handled, since its own surface made afresh while the
    // button holds the pointer on the old one would end the drag.
    const bool othersMove = display_->NewLayerSurfacesBelow() || Subsurfaces();
    if (othersMove) BringToFront(p.window);
    // Keyboard modifiers come only to surfaces that take the keyboard; these take none.
    sink_->OnMouseDown(p.window, p.button, 0, static_cast<float>(std::floor(p.x) * kTwipsPerPixel),
                       static_cast<float>(std::floor(p.y) * kTwipsPerPixel));
    if (!othersMove) BringToFront(p.window);
  }
}

void WaylandPlatform::RunMoveLoop(WindowId window) {
  Window* w = Find(window);
  // The button may be up already (the press waited in a yield): there is nothing to drag.
  // Caught: on the characters' layer, or still on the subsurface the press went to.
  const Window* on = Find(ByNative(pointerSurface_));
  const bool caught = characters_.catching && (pointerSurface_ == characters_.surface ||
                                               (on != nullptr && on->subsurface != nullptr));
  if (w == nullptr || w->surface == nullptr || drag_ || !leftHeld_ || (pointerSurface_ != w->surface && !caught))
    return;
  Drag drag;
  drag.window = window;
  // From where the press was, so that the window keeps its offset to the pointer.
  const bool fromPress = lastPress_.window == window;
  drag.anchorX = fromPress ? lastPress_.x : pointerX_;
  drag.anchorY = fromPress ? lastPress_.y : pointerY_;
  drag.baseX = drag.startX = w->sentX;
  drag.baseY = drag.startY = w->sentY;
  const bool decide = display_->HasRelativePointer() && display_->PointerFrames();
  drag.mode = decide ? Drag::Mode::Undecided : Drag::Mode::Surface;
  drag_ = drag;
  // The pointer's place, read before there was a drag, made the dragged character's own.
  FromCharacterLayer();
  // Where the pointer went since the press counts at once: its motion may have come with the
  // press (read late, or a hand quick off the mark), before there was a drag to follow it.
  FollowDrag();
  // The program's loop runs on meanwhile, its timers too, until the button is released.
  while (drag_ && !drag_->done) Pass(-1);
  drag_.reset();
  CatchPointer(false);
  Flush();
}

}  // namespace wisplet::platform::wayland
