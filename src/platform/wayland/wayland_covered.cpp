// Whether a full-screen window covers the characters, told by their frame callbacks: the
// compositor stops answering them for surfaces it does not show, and answers again once it does.
#include "platform/wayland/wayland_platform.h"

namespace wisplet::platform::wayland {
namespace {

struct FrameData {
  WaylandPlatform* platform;
  WindowId window;
};

void FrameAnswered(void* data, wl_callback*, std::uint32_t) {
  auto* d = static_cast<FrameData*>(data);
  d->platform->FrameDone(d->window);
}
const wl_callback_listener kFrameListener = {FrameAnswered};

}  // namespace

void WaylandPlatform::AskFrame(WindowId id, Window& w) {
  // A subsurface's frame callbacks would each wake the program on their own: the characters'
  // layer asks one for them all.
  if (w.kind != WindowKind::Character || w.frame != nullptr || !w.wantFrame ||
      settings_.showOverFullScreen || w.subsurface != nullptr)
    return;
  w.wantFrame = false;
  w.frame = wl_surface_frame(w.surface);
  wl_callback_add_listener(w.frame, &kFrameListener, new FrameData{this, id});
  w.frameAskedNs = linux_desktop::TimerTable::NowNs();
}

void WaylandPlatform::DropFrame(Window& w) {
  if (w.frame == nullptr) return;
  delete static_cast<FrameData*>(wl_proxy_get_user_data(reinterpret_cast<wl_proxy*>(w.frame)));
  wl_callback_destroy(w.frame);
  w.frame = nullptr;
}

void WaylandPlatform::FrameDone(WindowId window) {
  if (Window* w = Find(window)) DropFrame(*w);
  if (!aside_) return;
  // Shown again: the characters go on from where they stood.
  aside_ = false;
  timers_.Hold(false, linux_desktop::TimerTable::NowNs());
}

void WaylandPlatform::CheckCovered() {
  if (aside_ || drag_) return;
  if (Subsurfaces()) {
    CheckLayerCovered();
    return;
  }
  const std::int64_t now = linux_desktop::TimerTable::NowNs();
  // Only characters wholly on the primary count: the compositor shows nothing of one that
  // walked off it either, and holding it there would keep it there.
  int waiting = 0;
  bool shown = false;
  for (auto& [id, w] : windows_) {
    if (w.kind != WindowKind::Character || !w.shown || !w.configured) continue;
    // The characters' next commits ask for the answers the next check looks at; asked
    // together, they come back together, on one wake-up.
    if (w.frame == nullptr) w.wantFrame = true;
    if (w.sentX < 0 || w.sentY < 0 || w.sentX + w.sentWidth > layout_.primary.width ||
        w.sentY + w.sentHeight > layout_.primary.height)
      continue;
    if (w.frame == nullptr || now - w.frameAskedNs < kCoveredAfterNs)
      shown = true;
    else
      ++waiting;
  }
  if (shown || waiting == 0) return;
  aside_ = true;
  timers_.Hold(true, now);
}

}  // namespace wisplet::platform::wayland
