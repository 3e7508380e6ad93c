// The characters' layer: the one layer surface over the whole primary output whose
// subsurfaces the characters are where margin moves would re-configure every layer surface,
// so that a character moves without a change of layer-surface state.
#include <limits>

#include "platform/wayland/wayland_platform.h"
#include "platform/wayland/wayland_press_cores.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace wisplet::platform::wayland {
namespace {

void LayerConfigure(void* data, zwlr_layer_surface_v1*, std::uint32_t serial, std::uint32_t width,
                    std::uint32_t height) {
  static_cast<WaylandPlatform*>(data)->CharacterLayerConfigured(serial, width, height);
}
void LayerClosed(void* data, zwlr_layer_surface_v1*) {
  static_cast<WaylandPlatform*>(data)->CharacterLayerClosed();
}
const zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};

void FrameAnswered(void* data, wl_callback*, std::uint32_t) {
  static_cast<WaylandPlatform*>(data)->CharacterLayerFrameDone();
}
const wl_callback_listener kFrameListener = {FrameAnswered};

void DragSynced(void* data, wl_callback*, std::uint32_t) {
  static_cast<WaylandPlatform*>(data)->SyncDone();
}
const wl_callback_listener kSyncListener = {DragSynced};

}  // namespace

void WaylandPlatform::MakeCharacterLayer() {
  const Output* primary = Primary();
  if (primary == nullptr || (characters_.surface != nullptr && characters_.output == primary->name)) return;
  // On another output: the characters already shown move over with a new layer.
  const bool again = characters_.surface != nullptr;
  DropCharacterLayer();
  CharacterLayer& c = characters_;
  c.output = primary->name;
  c.surface = wl_compositor_create_surface(display_->Compositor());
  if (display_->Viewporter() != nullptr) c.viewport = wp_viewporter_get_viewport(display_->Viewporter(), c.surface);
  // Above ordinary windows, below full-screen ones unless the characters are to stay in front.
  const std::uint32_t layer =
      settings_.showOverFullScreen ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_TOP;
  c.layer = zwlr_layer_shell_v1_get_layer_surface(display_->LayerShell(), c.surface, primary->output,
                                                  layer, "wisplet");
  zwlr_layer_surface_v1_add_listener(c.layer, &kLayerListener, this);
  zwlr_layer_surface_v1_set_anchor(c.layer, ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT |
                                                ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
  // -1: from the output's own corner, over panels, moving nothing else; the size is the output's.
  zwlr_layer_surface_v1_set_exclusive_zone(c.layer, -1);
  zwlr_layer_surface_v1_set_keyboard_interactivity(c.layer, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_NONE);
  zwlr_layer_surface_v1_set_size(c.layer, 0, 0);
  // Clicks anywhere but on a character go to what is below.
  wl_region* none = wl_compositor_create_region(display_->Compositor());
  wl_surface_set_input_region(c.surface, none);
  wl_region_destroy(none);
  // The first commit carries no buffer: the compositor answers with a configure.
  wl_surface_commit(c.surface);
  if (!again) return;
  for (auto& [id, w] : windows_)
    if (w.subsurface != nullptr) {
      DropSurface(w);
      if (w.shown) MakeSurface(id, w);
      Touch(w);
    }
}

void WaylandPlatform::DropCharacterLayer() {
  CharacterLayer& c = characters_;
  if (c.frame != nullptr) wl_callback_destroy(c.frame);
  if (c.layer != nullptr) zwlr_layer_surface_v1_destroy(c.layer);
  if (c.viewport != nullptr) wp_viewport_destroy(c.viewport);
  if (c.cores != nullptr) wl_region_destroy(c.cores);
  if (c.surface != nullptr) {
    if (pointerSurface_ == c.surface) pointerSurface_ = nullptr;
    wl_surface_destroy(c.surface);
  }
  if (c.pixel != nullptr) wl_buffer_destroy(c.pixel);
  if (c.whole != nullptr) wl_buffer_destroy(c.whole);
  c = CharacterLayer{};
}

void WaylandPlatform::MakeSubsurface(WindowId id, Window& w) {
  MakeCharacterLayer();
  if (characters_.surface == nullptr) {
    wl_surface_destroy(w.surface);
    w.surface = nullptr;
    return;
  }
  w.subsurface = wl_subcompositor_get_subsurface(display_->Subcompositor(), w.surface, characters_.surface);
  // Its own commits show at once; only its place and order wait for the characters' layer.
  wl_subsurface_set_desync(w.subsurface);
  wl_subsurface_set_position(w.subsurface, w.x, w.y);
  characters_.commitPending = true;
  // A new subsurface goes above its siblings.
  Restack(id);
  wl_surface_set_buffer_scale(w.surface, scale_);
  w.sentScale = scale_;
  // A subsurface waits for no configure.
  w.configured = true;
  w.sentAny = false;
  w.sentBuffer = nullptr;
  w.sentShape.reset();
  w.sentX = w.x, w.sentY = w.y, w.sentWidth = std::max(1, w.width), w.sentHeight = std::max(1, w.height);
}

void WaylandPlatform::CharacterLayerConfigured(std::uint32_t serial, std::uint32_t width,
                                               std::uint32_t height) {
  CharacterLayer& c = characters_;
  c.ackSerial = serial;
  c.ackPending = true;
  if (width != c.width || height != c.height) {
    c.width = width;
    c.height = height;
    // The pixel stretched over the output, so that the layer takes input all over it.
    if (c.viewport != nullptr && width > 0 && height > 0) {
      wp_viewport_set_destination(c.viewport, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height));
      c.commitPending = true;
    }
    // The catching buffer is of the output's size: a new one, shown before the old one goes.
    if (wl_buffer* old = c.whole) {
      c.whole = nullptr;
      if (c.catching) {
        c.catching = false;
        CatchPointer(true);
      }
      wl_buffer_destroy(old);
    }
  }
  if (c.configured) return;
  c.configured = true;
  // One transparent pixel maps it; the subsurfaces show from then on.
  if (c.pixel == nullptr) {
    BufferMaker onePixel(display_->Shm(), 1);
    c.pixel = onePixel.Make(1, 1, [](std::uint32_t* pixels) { pixels[0] = 0; });
  }
  if (c.pixel != nullptr && !c.catching) wl_surface_attach(c.surface, c.pixel, 0, 0);
  c.commitPending = true;
}

void WaylandPlatform::CharacterLayerClosed() {
  // The compositor took it away (its output went): the characters come again on the primary,
  // or once there is one.
  for (auto& [id, w] : windows_)
    if (w.subsurface != nullptr) DropSurface(w);
  DropCharacterLayer();
  for (auto& [id, w] : windows_)
    if (w.kind == WindowKind::Character && w.shown && w.surface == nullptr) {
      MakeSurface(id, w);
      Touch(w);
    }
}

void WaylandPlatform::CatchPointer(bool all) {
  CharacterLayer& c = characters_;
  if (c.surface == nullptr || !c.configured || c.catching == all) return;
  c.catching = all;
  if (c.viewport == nullptr) {
    // The memory file's pages stay untouched: zero, transparent, and in no one's memory.
    if (all && c.whole == nullptr && c.width > 0 && c.height > 0) {
      BufferMaker plain(display_->Shm(), 1);
      c.whole = plain.Make(static_cast<int>(c.width), static_cast<int>(c.height), [](std::uint32_t*) {});
    }
    wl_buffer* shown = all && c.whole != nullptr ? c.whole : c.pixel;
    if (shown != nullptr) wl_surface_attach(c.surface, shown, 0, 0);
  }
  if (!all && c.viewport != nullptr) {
    // Back to the characters' cores.
    c.coresChanged = true;
  } else {
    wl_region* input = wl_compositor_create_region(display_->Compositor());
    if (all)
      wl_region_add(input, 0, 0, std::numeric_limits<std::int32_t>::max(),
                    std::numeric_limits<std::int32_t>::max());
    wl_surface_set_input_region(c.surface, input);
    wl_region_destroy(input);
  }
  c.commitPending = true;
  CommitCharacterLayer();
  if (wl_display_flush(display_->Raw()) < 0 && errno != EAGAIN) Lost();
}

void WaylandPlatform::CommitCharacterLayer() {
  CharacterLayer& c = characters_;
  if (c.ackPending && c.layer != nullptr) zwlr_layer_surface_v1_ack_configure(c.layer, c.ackSerial);
  c.ackPending = false;
  const bool stepped = c.stepped;
  c.stepped = false;
  if (!c.configured) return;
  // The cover check's frame callback goes with a commit that changes what shows (a move, or
  // a subsurface's new picture, in the same frame), so that a shown layer is answered.
  if (c.wantFrame && c.frame == nullptr && (c.commitPending || stepped) && !settings_.showOverFullScreen) {
    c.wantFrame = false;
    c.frame = wl_surface_frame(c.surface);
    wl_callback_add_listener(c.frame, &kFrameListener, this);
    c.frameAskedNs = linux_desktop::TimerTable::NowNs();
    c.commitPending = true;
  }
  if (c.coresChanged && c.viewport != nullptr && !c.catching) SendCores();
  if (!c.commitPending) return;
  c.commitPending = false;
  wl_surface_commit(c.surface);
  // The drag's place is the compositor's once it has read this commit.
  if (dragSyncWanted_ && dragSync_ == nullptr) {
    dragSyncWanted_ = false;
    dragSync_ = wl_display_sync(display_->Raw());
    wl_callback_add_listener(dragSync_, &kSyncListener, this);
  }
}

void WaylandPlatform::SendCores() {
  CharacterLayer& c = characters_;
  c.coresChanged = false;
  // Filled anew each time: a region has no move, and a step moves every walking character.
  // A rectangle or two each, against the hundreds of a shape's rows.
  constexpr std::int32_t kFar = std::numeric_limits<std::int32_t>::min() / 2;
  if (c.cores == nullptr)
    c.cores = wl_compositor_create_region(display_->Compositor());
  else
    wl_region_subtract(c.cores, kFar, kFar, std::numeric_limits<std::int32_t>::max(),
                       std::numeric_limits<std::int32_t>::max());
  for (const auto& [id, w] : windows_)
    if (w.subsurface != nullptr && w.sentAny && w.sentBuffer != nullptr)
      for (const RegionRectPx& r : w.sentCores)
        wl_region_add(c.cores, w.sentX + r.left, w.sentY + r.top, r.right - r.left, r.bottom - r.top);
  wl_surface_set_input_region(c.surface, c.cores);
  c.commitPending = true;
}

WindowId WaylandPlatform::CharacterAt(std::int32_t x, std::int32_t y) const {
  for (auto it = stack_.rbegin(); it != stack_.rend(); ++it) {
    const auto found = windows_.find(*it);
    if (found == windows_.end()) continue;
    const Window& w = found->second;
    if (w.subsurface == nullptr || !w.sentAny || w.sentBuffer == nullptr) continue;
    const std::int32_t localX = x - w.sentX, localY = y - w.sentY;
    if (localX < 0 || localY < 0 || localX >= w.sentWidth || localY >= w.sentHeight) continue;
    if (w.sentShape == nullptr || RectsContain(w.sentShape->Rects(), localX, localY)) return *it;
  }
  return 0;
}

void WaylandPlatform::FromCharacterLayer() {
  // On the characters' layer (the button held), the place is the output's; on another
  // character's subsurface (the press went to the one behind, whose rim the compositor finds
  // before the dragged one's core), that one's: the dragged character's own is measured from
  // where the compositor has it.
  if (!drag_ || pointerSurface_ == nullptr) return;
  std::int32_t originX = 0, originY = 0;
  if (pointerSurface_ != characters_.surface) {
    const WindowId onId = ByNative(pointerSurface_);
    const Window* on = Find(onId);
    // On the dragged character itself, or on no character: its own coordinates already.
    if (on == nullptr || on->subsurface == nullptr || onId == drag_->window) return;
    originX = on->sentX;
    originY = on->sentY;
  }
  pointerX_ += originX - drag_->baseX;
  pointerY_ += originY - drag_->baseY;
}

void WaylandPlatform::CharacterLayerFrameDone() {
  if (characters_.frame != nullptr) wl_callback_destroy(characters_.frame);
  characters_.frame = nullptr;
  if (!aside_) return;
  // Shown again: the characters go on from where they stood.
  aside_ = false;
  timers_.Hold(false, linux_desktop::TimerTable::NowNs());
}

void WaylandPlatform::CheckLayerCovered() {
  CharacterLayer& c = characters_;
  // The characters' next commits ask for the answer the next check looks at.
  if (c.frame == nullptr) c.wantFrame = true;
  // Only characters wholly on the primary count, as for layer surfaces of their own: the
  // compositor shows nothing of one that walked off it either.
  bool counted = false;
  for (const auto& [id, w] : windows_)
    if (w.subsurface != nullptr && w.shown && w.sentAny && w.sentX >= 0 && w.sentY >= 0 &&
        w.sentX + w.sentWidth <= layout_.primary.width && w.sentY + w.sentHeight <= layout_.primary.height)
      counted = true;
  const std::int64_t now = linux_desktop::TimerTable::NowNs();
  if (!counted || c.frame == nullptr || now - c.frameAskedNs < kCoveredAfterNs) return;
  aside_ = true;
  timers_.Hold(true, now);
}

}  // namespace wisplet::platform::wayland
