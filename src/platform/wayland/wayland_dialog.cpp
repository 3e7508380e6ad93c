// The version dialog and the message boxes: the drawing module's dialog below its title strip,
// in a layer surface of the overlay layer with no anchors, which the compositor centres on the
// primary output and gives the keyboard; modal, the characters' clicks waiting meanwhile.
#include <linux/input-event-codes.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>

#include "platform/drawn/drawing.h"
#include "platform/drawn/drawing_loader.h"
#include "platform/host/terminal.h"
#include "platform/wayland/wayland_keys.h"
#include "platform/wayland/wayland_platform.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"

namespace wisplet::platform::wayland {

// One drawn dialog window while it is shown: its surface, its pictures and the seat's events.
class DrawnWindow final : public PointerListener {
 public:
  // `drawing`: what the view was drawn with; its title strip is drawn with it too.
  DrawnWindow(WaylandPlatform& platform, drawing::Drawing& drawing,
              std::unique_ptr<drawing::Dialog> view, const std::string& title)
      : platform_(platform),
        scale_(platform.DrawnScale()),
        maker_(platform.display_->Shm(), scale_),
        view_(std::move(view)),
        strip_(drawing.Strip(title, view_->Width())) {}
  ~DrawnWindow() override {
    if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    for (const auto& [buffer, state] : buffers_) wl_buffer_destroy(buffer);
  }
  DrawnWindow(const DrawnWindow&) = delete;
  DrawnWindow& operator=(const DrawnWindow&) = delete;

  // Program pixels, as the compositor lays the surface out.
  int LogicalWidth() const { return Logical(view_->Width()); }
  int LogicalHeight() const { return Logical(strip_->Height() + view_->Height()); }

  void RunModal() {
    const Output* primary = platform_.Primary();
    if (primary == nullptr) return;
    surface_ = wl_compositor_create_surface(platform_.display_->Compositor());
    wl_surface_set_buffer_scale(surface_, scale_);
    layer_ = zwlr_layer_shell_v1_get_layer_surface(platform_.display_->LayerShell(), surface_,
                                                   primary->output,
                                                   ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY, "wisplet");
    zwlr_layer_surface_v1_add_listener(layer_, &kLayerListener, this);
    // No anchors: the compositor centres it on the output.
    zwlr_layer_surface_v1_set_size(layer_, static_cast<std::uint32_t>(LogicalWidth()),
                                   static_cast<std::uint32_t>(LogicalHeight()));
    // Exclusive: the dialog is modal, and both versions 3 and 4 of the layer shell have it.
    zwlr_layer_surface_v1_set_keyboard_interactivity(
        layer_, ZWLR_LAYER_SURFACE_V1_KEYBOARD_INTERACTIVITY_EXCLUSIVE);
    wl_surface_commit(surface_);
    platform_.display_->SetPointerListener(this);
    while (!view_->Closed()) {
      if (dirty_ && configured_) Show();
      platform_.Pass(-1);
    }
    platform_.display_->SetPointerListener(&platform_);
    platform_.pointerSurface_ = nullptr;
    platform_.leftHeld_ = false;
    if (layer_ != nullptr) zwlr_layer_surface_v1_destroy(layer_);
    if (surface_ != nullptr) wl_surface_destroy(surface_);
    layer_ = nullptr;
    surface_ = nullptr;
    platform_.Flush();
  }

  // PointerListener: the dialog takes the pointer while it is shown.
  void PointerEnter(wl_surface* surface, double x, double y) override {
    inside_ = surface == surface_;
    PointerMotion(x, y);
  }
  void PointerLeave(wl_surface*) override {
    inside_ = false;
    Act(strip_->Leave());
  }
  void PointerMotion(double x, double y) override {
    const int s = scale_;
    x_ = static_cast<int>(x * s);
    y_ = static_cast<int>(y * s);
    if (!inside_) return;
    if (y_ < strip_->Height())
      Act(strip_->Motion(x_, y_));
    else
      dirty_ = view_->Motion(x_, y_ - strip_->Height()) || dirty_;
  }
  void PointerButton(std::uint32_t code, bool pressed) override {
    const int button = ButtonOfCode(code);
    if (button == 0 || !inside_) return;
    if (y_ < strip_->Height()) {
      Act(pressed ? strip_->Press(button, x_, y_) : strip_->Release(button, x_, y_));
    } else {
      const int y = y_ - strip_->Height();
      dirty_ = (pressed ? view_->Press(button, x_, y) : view_->Release(button, x_, y)) || dirty_;
    }
  }
  void PointerMoved(double, double) override {}
  void PointerFrame() override {}
  void KeyboardKey(std::uint32_t code, bool pressed) override {
    const drawn::Key key = KeyOfCode(code);
    if (key == drawn::Key::Other) return;
    dirty_ = (pressed ? view_->KeyPress(key) : view_->KeyRelease(key)) || dirty_;
  }

 private:
  struct BufferState {
    bool released = true;
    bool retired = false;
  };

  static void LayerConfigure(void* data, zwlr_layer_surface_v1* layer, std::uint32_t serial,
                             std::uint32_t, std::uint32_t) {
    auto* self = static_cast<DrawnWindow*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    self->configured_ = true;
    self->dirty_ = true;
  }
  static void LayerClosed(void* data, zwlr_layer_surface_v1*) {
    // The compositor took it away (its output went): the dialog closes as by its close button.
    static_cast<DrawnWindow*>(data)->view_->CloseRequested();
  }
  static void BufferReleased(void* data, wl_buffer* buffer) {
    auto* self = static_cast<DrawnWindow*>(data);
    const auto it = self->buffers_.find(buffer);
    if (it == self->buffers_.end()) return;
    it->second.released = true;
    if (it->second.retired) {
      wl_buffer_destroy(buffer);
      self->buffers_.erase(it);
    }
  }
  static constexpr zwlr_layer_surface_v1_listener kLayerListener = {LayerConfigure, LayerClosed};
  static constexpr wl_buffer_listener kBufferListener = {BufferReleased};

  int Logical(int device) const {
    const int s = scale_;
    return std::max(1, (device + s - 1) / s);
  }

  void Act(drawing::TitleStrip::Action action) {
    // A layer surface cannot be moved by the compositor's interactive move: the strip's drag
    // does nothing here.
    if (action == drawing::TitleStrip::Action::Close) view_->CloseRequested();
    if (action == drawing::TitleStrip::Action::Redraw) dirty_ = true;
  }

  // The strip above the dialog's inside, in a buffer of their own; the last one stays until
  // the compositor has let go of it.
  void Show() {
    dirty_ = false;
    const drawing::Picture strip = strip_->Draw();
    const drawing::Picture inside = view_->Draw();
    const int s = scale_;
    const int width = LogicalWidth(), height = LogicalHeight();
    wl_buffer* buffer = maker_.Make(width, height, [&](std::uint32_t* pixels) {
      const int stride = width * s;
      std::fill(pixels, pixels + static_cast<std::size_t>(stride) * height * s, 0u);
      const auto put = [&](const drawing::Picture& image, int top) {
        const int columns = std::min(image.Width(), stride);
        for (int y = 0; y < image.Height() && top + y < height * s; ++y)
          std::memcpy(pixels + static_cast<std::size_t>(top + y) * stride,
                      image.data + y * image.stride, static_cast<std::size_t>(columns) * 4);
      };
      put(strip, 0);
      put(inside, strip.Height());
    });
    if (buffer == nullptr) return;
    wl_buffer_add_listener(buffer, &kBufferListener, this);
    buffers_[buffer] = BufferState{false, false};
    if (const auto old = buffers_.find(shown_); old != buffers_.end()) {
      old->second.retired = true;
      if (old->second.released) {
        wl_buffer_destroy(old->first);
        buffers_.erase(old);
      }
    }
    shown_ = buffer;
    wl_surface_attach(surface_, buffer, 0, 0);
    wl_surface_damage(surface_, 0, 0, std::numeric_limits<std::int32_t>::max(),
                      std::numeric_limits<std::int32_t>::max());
    wl_surface_commit(surface_);
  }

  WaylandPlatform& platform_;
  // The output's scale when the window was made, kept should it change meanwhile.
  const int scale_;
  BufferMaker maker_;
  std::unique_ptr<drawing::Dialog> view_;
  std::unique_ptr<drawing::TitleStrip> strip_;
  wl_surface* surface_ = nullptr;
  zwlr_layer_surface_v1* layer_ = nullptr;
  bool configured_ = false;
  bool dirty_ = true;
  bool inside_ = false;
  int x_ = 0, y_ = 0;  // the pointer's last place on the surface, device pixels
  wl_buffer* shown_ = nullptr;
  std::map<wl_buffer*, BufferState> buffers_;
};

namespace {

// The version dialog: its outer size in the program's twips; the compositor centres it, so the
// place the program gives it goes unused.
class WaylandDialog final : public Dialog {
 public:
  WaylandDialog(WaylandPlatform& platform, drawing::Drawing& drawing, const DialogModel& model)
      : window_(platform, drawing, drawing.VersionDialog(model), model.caption) {}
  float OuterWidth() override { return static_cast<float>(window_.LogicalWidth() * 15); }
  float OuterHeight() override { return static_cast<float>(window_.LogicalHeight() * 15); }
  void SetLeft(float) override {}
  void SetTop(float) override {}
  void ShowModal() override { window_.RunModal(); }

 private:
  DrawnWindow window_;
};

}  // namespace

void WaylandPlatform::ShowMessage(const std::string& title, const std::string& text,
                                  MessageIcon icon) {
  drawing::Drawing* drawing = Drawing("the message box");
  if (drawing == nullptr) {
    // The message itself still reaches the user, on the terminal.
    host::Complain(host::OneLine(title + ": " + text));
    return;
  }
  DrawnWindow box(*this, *drawing, drawing->MessageBox(text, icon), title);
  box.RunModal();
}

std::unique_ptr<Dialog> WaylandPlatform::CreateDialog(const DialogModel& model) {
  drawing::Drawing* drawing = Drawing("the version dialog");
  if (drawing == nullptr) return drawing::UnavailableDialog();
  return std::make_unique<WaylandDialog>(*this, *drawing, model);
}

}  // namespace wisplet::platform::wayland
