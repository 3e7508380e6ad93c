// The connection to the compositor and what it offers: the globals the backend binds, the
// outputs with their logical places (xdg-output) and scales, KDE's order of outputs, and the
// seat's pointer, whose events go to a listener of the backend's.
#pragma once

#include <wayland-client.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/monitors.h"

struct zwlr_layer_shell_v1;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct kde_output_order_v1;
struct zwp_relative_pointer_manager_v1;
struct zwp_relative_pointer_v1;
struct xdg_wm_base;
struct wp_viewporter;

namespace wisplet::platform::wayland {

// The pointer's events, in surface-local coordinates, as the seat delivers them.
class PointerListener {
 public:
  virtual ~PointerListener() = default;
  virtual void PointerEnter(wl_surface* surface, double x, double y) = 0;
  virtual void PointerLeave(wl_surface* surface) = 0;
  virtual void PointerMotion(double x, double y) = 0;
  // button: a Linux input event code (BTN_LEFT ...).
  virtual void PointerButton(std::uint32_t button, bool pressed) = 0;
  // How far the pointer moved, whatever surface it is on (the relative pointer's motion, as
  // the pointer moves on the screen).
  virtual void PointerMoved(double dx, double dy) = 0;
  // The events since the last frame belong together (seats of version 5 and later).
  virtual void PointerFrame() = 0;
  // Wheel notches, positive downwards (the vertical axis only); a key of the seat's
  // keyboard by its Linux input event code, while a surface of ours has the keyboard.
  virtual void PointerWheel(int) {}
  virtual void KeyboardKey(std::uint32_t, bool) {}
};

class Display;

// How the characters are made and moved, and what a new surface's place in the stack is.
enum class CharacterSurfaces {
  // Each a layer surface placed by its margins; a new one goes above the others of its layer
  // (KWin), or below them (wlroots before its scene graph).
  LayersNewAbove,
  LayersNewBelow,
  // Each a subsurface of one layer surface over the whole primary, placed by its position.
  Subsurfaces,
};
// The choice for a compositor by the globals it offers (each interface's version).
CharacterSurfaces ChooseCharacterSurfaces(const std::map<std::string, std::uint32_t>& offered);

struct Output {
  Display* owner = nullptr;
  std::uint32_t name = 0;  // the registry's
  wl_output* output = nullptr;
  zxdg_output_v1* xdgOutput = nullptr;
  std::string outputName;          // "HEADLESS-1", "DP-2" (xdg-output, or wl_output 4)
  ScreenRect logical;              // xdg-output's logical place and size
  std::int32_t modeWidth = 0, modeHeight = 0;  // the current mode, in the output's pixels
  std::int32_t scale = 1;          // wl_output's integer scale

  // Its place on the desktop: xdg-output's, else (no xdg-output) its mode over its scale at
  // the origin.
  ScreenRect Place() const;
};

class Display {
 public:
  // Connects to WAYLAND_DISPLAY and learns the globals and the outputs (two round trips).
  // Ok() tells whether that worked.
  Display();
  ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  bool Ok() const { return display_ != nullptr; }
  wl_display* Raw() const { return display_; }
  wl_compositor* Compositor() const { return compositor_; }
  wl_shm* Shm() const { return shm_; }
  // Null where the compositor offers none (the characters are layer surfaces then).
  wl_subcompositor* Subcompositor() const { return subcompositor_; }
  // Null where the compositor offers none: the characters' layer then shows one pixel, and
  // takes the pointer only through a buffer of the output's size.
  wp_viewporter* Viewporter() const { return viewporter_; }
  wl_seat* Seat() const { return seat_; }
  zwlr_layer_shell_v1* LayerShell() const { return layerShell_; }
  // xdg-shell, for the menu's popups; null where the compositor offers none.
  xdg_wm_base* WmBase() const { return wmBase_; }
  // The serial of the last pointer button event, which a popup's grab names.
  std::uint32_t LastButtonSerial() const { return lastButtonSerial_; }
  void SetLastButtonSerial(std::uint32_t serial) { lastButtonSerial_ = serial; }
  std::uint32_t LayerShellVersion() const { return layerShellVersion_; }
  std::uint32_t CompositorVersion() const { return compositorVersion_; }
  // The characters' surfaces on this compositor, chosen once its globals are known.
  CharacterSurfaces Characters() const { return characters_; }
  // Whether a newly made layer surface goes below the others of its layer rather than above.
  bool NewLayerSurfacesBelow() const { return characters_ == CharacterSurfaces::LayersNewBelow; }
  // A wlroots compositor (sway and the like), by a protocol of wlroots' own.
  bool Wlroots() const { return wlroots_; }
  // Whether the compositor offers fractional scales (wp_fractional_scale_manager_v1).
  bool OffersFractionalScale() const { return fractionalScale_; }
  // Whether PointerMoved is told of the pointer's motion (zwp_relative_pointer_manager_v1).
  bool HasRelativePointer() const { return relativePointer_ != nullptr; }
  // Whether the pointer's events come in frames.
  bool PointerFrames() const { return seatVersion_ >= 5; }
  void SetPointerListener(PointerListener* listener) { pointerListener_ = listener; }
  // Whether the seat's pointer, or its keyboard, is on one of the program's surfaces (the
  // compositor tells a client of its own surfaces only), whoever listens meanwhile.
  bool PointerOnOurs() const { return pointerOnOurs_; }
  bool KeyboardOnOurs() const { return keyboardOnOurs_; }

  // A global the backend bound: its interface, the version bound and the version offered.
  struct UsedGlobal {
    std::string interface;
    std::uint32_t version = 0, offered = 0;
  };
  // The globals bound, the first output's among them, for --diagnose.
  std::vector<UsedGlobal> UsedGlobals() const;

  const std::vector<std::unique_ptr<Output>>& Outputs() const { return outputs_; }
  // The desktop as the outputs describe it, KDE's order deciding the primary where offered.
  DesktopReport Report() const;
  // The output whose logical place is this rectangle, null for none.
  const Output* OutputAt(const ScreenRect& bounds) const;
  // Something about the outputs changed since the last call.
  bool TakeOutputsChanged();

  // The interfaces' listeners reach the object through these.
  void AddGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                 std::uint32_t version);
  void RemoveGlobal(std::uint32_t name);
  void BindXdgOutput(Output& output);
  void MarkOutputsChanged() { outputsChanged_ = true; }
  void AddSeatPointer(bool hasPointer);
  void AddSeatKeyboard(bool hasKeyboard);
  void AddRelativePointer();
  void SetPointerOnOurs(bool on) { pointerOnOurs_ = on; }
  void SetKeyboardOnOurs(bool on) { keyboardOnOurs_ = on; }
  PointerListener* Pointer() const { return pointerListener_; }
  std::vector<std::string>& PendingOrder() { return pendingOrder_; }
  void TakeOrder();

 private:
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_compositor* compositor_ = nullptr;
  std::uint32_t compositorVersion_ = 0;
  std::uint32_t compositorOffered_ = 0;
  bool wlroots_ = false;  // offers wlroots' own screen-copy protocol
  wl_shm* shm_ = nullptr;
  wl_subcompositor* subcompositor_ = nullptr;
  wp_viewporter* viewporter_ = nullptr;
  CharacterSurfaces characters_ = CharacterSurfaces::LayersNewAbove;
  wl_seat* seat_ = nullptr;
  std::uint32_t seatVersion_ = 0;
  wl_pointer* pointer_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  bool pointerOnOurs_ = false, keyboardOnOurs_ = false;
  xdg_wm_base* wmBase_ = nullptr;
  std::uint32_t lastButtonSerial_ = 0;
  zwp_relative_pointer_manager_v1* relativeManager_ = nullptr;
  zwp_relative_pointer_v1* relativePointer_ = nullptr;
  zwlr_layer_shell_v1* layerShell_ = nullptr;
  std::uint32_t layerShellVersion_ = 0;
  zxdg_output_manager_v1* xdgOutputManager_ = nullptr;
  kde_output_order_v1* outputOrder_ = nullptr;
  bool fractionalScale_ = false;
  std::vector<std::unique_ptr<Output>> outputs_;
  std::map<std::string, std::uint32_t> offered_;  // each interface's version, by its first global
  std::vector<std::string> order_, pendingOrder_;
  bool outputsChanged_ = false;
  PointerListener* pointerListener_ = nullptr;
};

}  // namespace wisplet::platform::wayland
