// Binding the compositor's globals and following its outputs and the seat's pointer.
#include "platform/wayland/wayland_display.h"

#include <algorithm>
#include <unistd.h>

#include <cstring>

#include "kde-output-order-v1-client-protocol.h"
#include "relative-pointer-unstable-v1-client-protocol.h"
#include "viewporter-client-protocol.h"
#include "wlr-layer-shell-unstable-v1-client-protocol.h"
#include "xdg-output-unstable-v1-client-protocol.h"
#include "xdg-shell-client-protocol.h"

namespace wisplet::platform::wayland {
namespace {

// ---- wl_output: the mode and the integer scale; the place comes from xdg-output.
void OutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t) {}
void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) {
  // An output may announce several modes; without this check the last one sent would win, even one
  // the output isn't using.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  auto* o = static_cast<Output*>(data);
  o->modeWidth = width;
  o->modeHeight = height;
}
// This only raises the flag. The fields are already written by then, and the backend picks the
// change up at its next TakeOutputsChanged().
void OutputDone(void* data, wl_output*) { static_cast<Output*>(data)->owner->MarkOutputsChanged(); }
void OutputScale(void* data, wl_output*, std::int32_t factor) {
  // Place() divides the mode by this scale, so it is kept at 1 or more.
  static_cast<Output*>(data)->scale = std::max(1, factor);
}
void OutputName(void* data, wl_output*, const char* name) {
  auto* o = static_cast<Output*>(data);
  // This fills the name only while it is empty, whereas XdgName overwrites it. Whichever event
  // comes first, xdg-output's name wins where it sends one.
  if (o->outputName.empty()) o->outputName = name;
}
void OutputDescription(void*, wl_output*, const char*) {}
const wl_output_listener kOutputListener = {OutputGeometry, OutputMode,  OutputDone,
                                            OutputScale,    OutputName,  OutputDescription};

// ---- xdg_output: the logical place and size, in the coordinates layer surfaces use.
void XdgPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  // Position and size are written straight into the live rectangle as two separate events, so it
  // may hold a new place with an old size until the "done" that raises the flag.
  auto* d = static_cast<Output*>(data);
  d->logical.x = x;
  d->logical.y = y;
}
void XdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto* d = static_cast<Output*>(data);
  d->logical.width = width;
  d->logical.height = height;
}
// From version 3 of xdg-output a compositor may leave this event out and send wl_output's done
// instead, so both handlers mark the change.
void XdgDone(void* data, zxdg_output_v1*) { static_cast<Output*>(data)->owner->MarkOutputsChanged(); }
void XdgName(void* data, zxdg_output_v1*, const char* name) {
  static_cast<Output*>(data)->outputName = name;
}
void XdgDescription(void*, zxdg_output_v1*, const char*) {}
const zxdg_output_v1_listener kXdgOutputListener = {XdgPosition, XdgSize, XdgDone, XdgName,
                                                    XdgDescription};

// ---- KDE's order of outputs: names, the primary first, then "done".
void OrderOutput(void* data, kde_output_order_v1*, const char* name) {
  // Names gather in the pending list until "done", so that Report() doesn't read half an order.
  static_cast<Display*>(data)->PendingOrder().push_back(name);
}
void OrderDone(void* data, kde_output_order_v1*) { static_cast<Display*>(data)->TakeOrder(); }
const kde_output_order_v1_listener kOrderListener = {OrderOutput, OrderDone};

// ---- the seat and its pointer
void SeatCapabilities(void* data, wl_seat*, std::uint32_t caps) {
  // The seat sends its capabilities again whenever they change. Both calls compare the bit with
  // the object they hold, so a repeated event does nothing.
  static_cast<Display*>(data)->AddSeatPointer((caps & WL_SEAT_CAPABILITY_POINTER) != 0);
  static_cast<Display*>(data)->AddSeatKeyboard((caps & WL_SEAT_CAPABILITY_KEYBOARD) != 0);
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {SeatCapabilities, SeatName};

// The listener is null until the backend sets one, so each handler that uses it tests the result
// first. Display's own state is updated apart from that test.
PointerListener* To(void* data) { return static_cast<Display*>(data)->Pointer(); }
void PointerEnter(void* data, wl_pointer*, std::uint32_t, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y) {
  // The surface comes as null when it was destroyed while the event was under way. The state is
  // set before the listener is called, so PointerOnOurs() is already right inside PointerEnter.
  static_cast<Display*>(data)->SetPointerOnOurs(surface != nullptr);
  if (PointerListener* l = To(data))
    l->PointerEnter(surface, wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void PointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
  // The seat's pointer is on one surface at a time: a leave ends it, whichever it names (a
  // surface destroyed meanwhile comes as none).
  static_cast<Display*>(data)->SetPointerOnOurs(false);
  if (PointerListener* l = To(data)) l->PointerLeave(surface);
}
void PointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
  if (PointerListener* l = To(data)) l->PointerMotion(wl_fixed_to_double(x), wl_fixed_to_double(y));
}
void PointerButton(void* data, wl_pointer*, std::uint32_t serial, std::uint32_t, std::uint32_t button,
                   std::uint32_t state) {
  // Stored before the listener runs, so a popup opened from within PointerButton can already name
  // this serial in its grab. Presses and releases both overwrite it.
  static_cast<Display*>(data)->SetLastButtonSerial(serial);
  if (PointerListener* l = To(data)) l->PointerButton(button, state == WL_POINTER_BUTTON_STATE_PRESSED);
}
void PointerAxis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
  // One notch is ten units of vertical scrolling on wheels.
  constexpr double kUnitsPerNotch = 10;
  if (axis != WL_POINTER_AXIS_VERTICAL_SCROLL) return;
  const double v = wl_fixed_to_double(value);
  // The division drops the fraction and the clamp keeps at least one notch in the direction of
  // travel: 25 gives 2, 4 gives 1, -4 gives -1. Zero has to be left out beforehand, because the
  // second branch would turn it into -1.
  if (PointerListener* l = To(data); l != nullptr && v != 0)
    l->PointerWheel(v > 0 ? std::max(1, static_cast<int>(v / kUnitsPerNotch))
                          : std::min(-1, static_cast<int>(v / kUnitsPerNotch)));
}
void PointerFrame(void* data, wl_pointer*) {
  if (PointerListener* l = To(data)) l->PointerFrame();
}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void PointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// The entries must stand in the order of the protocol's events. The pointer inherits the seat's
// version, at most 5 here, so later events don't arrive. Before raising the seat's version, give
// each newly possible event a handler: libwayland aborts the program on an event whose entry is
// null.
const wl_pointer_listener kPointerListener = {
    PointerEnter, PointerLeave,      PointerMotion,   PointerButton,       PointerAxis,
    PointerFrame, PointerAxisSource, PointerAxisStop, PointerAxisDiscrete, PointerAxisValue120};

// Takes the accelerated deltas, which match the pointer's travel on the screen, and ignores the
// unaccelerated pair that follows them.
void RelativeMotion(void* data, zwp_relative_pointer_v1*, std::uint32_t, std::uint32_t, wl_fixed_t dx,
                    wl_fixed_t dy, wl_fixed_t, wl_fixed_t) {
  if (PointerListener* l = To(data)) l->PointerMoved(wl_fixed_to_double(dx), wl_fixed_to_double(dy));
}
const zwp_relative_pointer_v1_listener kRelativeListener = {RelativeMotion};

// ---- the keyboard: raw key codes only (no keymap is read), for the menu's few keys.
void KeyboardKeymap(void*, wl_keyboard*, std::uint32_t, std::int32_t fd, std::uint32_t) { ::close(fd); }
void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface, wl_array*) {
  // Kept apart from the pointer's state, as the keyboard's focus can be on another surface than
  // the pointer.
  static_cast<Display*>(data)->SetKeyboardOnOurs(surface != nullptr);
}
void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*) {
  static_cast<Display*>(data)->SetKeyboardOnOurs(false);
}
void KeyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                 std::uint32_t state) {
  if (PointerListener* l = To(data)) l->KeyboardKey(key, state == WL_KEYBOARD_KEY_STATE_PRESSED);
}
void KeyboardModifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                       std::uint32_t, std::uint32_t) {}
void KeyboardRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
const wl_keyboard_listener kKeyboardListener = {KeyboardKeymap, KeyboardEnter,     KeyboardLeave,
                                                KeyboardKey,    KeyboardModifiers, KeyboardRepeat};

// ---- xdg-shell answers the compositor's pings, or it counts the program as hung.
void WmPing(void*, xdg_wm_base* base, std::uint32_t serial) { xdg_wm_base_pong(base, serial); }
const xdg_wm_base_listener kWmBaseListener = {WmPing};

// ---- the registry
void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
            std::uint32_t version) {
  static_cast<Display*>(data)->AddGlobal(registry, name, interface, version);
}
void GlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  static_cast<Display*>(data)->RemoveGlobal(name);
}
const wl_registry_listener kRegistryListener = {Global, GlobalRemove};

// Binds at the lower of the two versions: offered 6 and wanted 4 gives 4, offered 3 gives 3.
// Asking for more than is offered is a protocol error, and going above the wanted version could
// bring events the listeners here have no handler for.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

}  // namespace

CharacterSurfaces ChooseCharacterSurfaces(const std::map<std::string, std::uint32_t>& offered) {
  // Absent interfaces count as version 0, which no real global has, so "> 0" below means
  // "offered".
  const auto version = [&offered](const char* interface) {
    const auto it = offered.find(interface);
    return it == offered.end() ? 0u : it->second;
  };
  // wlroots compositors, known by wlroots' own screen-copy protocol, arrange the layer
  // surfaces of an output anew after a change of any one's state: sway 1.7 answers every
  // change of a layer surface's margins with a configure of each one on the output (five
  // walking characters: some 700 configures a second, each batch a wake-up of the program). A
  // subsurface's new position is no layer-surface state: it moves without one.
  // KWin 5.27 sends the moved characters no configure (only the never-shown work-area probe,
  // some 20 a second), so there they stay layer surfaces of their own.
  const bool wlroots = version("zwlr_screencopy_manager_v1") > 0;
  // Subsurfaces come first, whatever the compositor's version: the layer order matters only to a
  // wlroots compositor without wl_subcompositor.
  if (wlroots && version("wl_subcompositor") > 0) return CharacterSurfaces::Subsurfaces;
  // wlroots before its scene graph (sway 1.7 and 1.8: wl_compositor below version 6) puts a
  // new layer surface first in its layer's list, which it draws first.
  if (wlroots && version("wl_compositor") < 6) return CharacterSurfaces::LayersNewBelow;
  // Reached by compositors not known as wlroots, and by wlroots ones with wl_compositor 6 or later
  // but no subcompositor.
  return CharacterSurfaces::LayersNewAbove;
}

ScreenRect Output::Place() const {
  // A 3840x2160 mode at scale 2 gives 1920x1080 at the origin. Before a current mode has arrived,
  // the empty logical rectangle is returned instead.
  if (xdgOutput == nullptr && modeWidth > 0) return {0, 0, modeWidth / scale, modeHeight / scale};
  return logical;
}

Display::Display() {
  // Null means the socket named by WAYLAND_DISPLAY, or libwayland's default name if that is unset.
  display_ = wl_display_connect(nullptr);
  if (display_ == nullptr) return;
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what the bound ones send at once (outputs, the seat, the order).
  if (wl_display_roundtrip(display_) < 0 || wl_display_roundtrip(display_) < 0) {
    // Ok() and the destructor both go by display_, so clearing it reports the failure and keeps
    // the destructor from disconnecting a second time.
    wl_display_disconnect(display_);
    display_ = nullptr;
    return;
  }
  // The outputs learned during start-up are the starting state, not a change, so the first
  // TakeOutputsChanged() tells only of what comes later.
  outputsChanged_ = false;
  // This needs the full list of globals, hence its place after the round trips. The choice then
  // stays as it is, even if globals appear later.
  characters_ = ChooseCharacterSurfaces(offered_);
}

Display::~Display() {
  if (display_ == nullptr) return;
  // Objects go before the managers they came from. The Output structs themselves are freed after
  // this body, when the connection is closed and no listener can still be called with their
  // addresses.
  for (const auto& o : outputs_) {
    if (o->xdgOutput != nullptr) zxdg_output_v1_destroy(o->xdgOutput);
    if (o->output != nullptr) wl_output_destroy(o->output);
  }
  // The relative pointer is made from the seat's pointer, so it goes before it.
  if (relativePointer_ != nullptr) zwp_relative_pointer_v1_destroy(relativePointer_);
  if (relativeManager_ != nullptr) zwp_relative_pointer_manager_v1_destroy(relativeManager_);
  if (pointer_ != nullptr) wl_pointer_destroy(pointer_);
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  // xdg-shell makes it a protocol error to destroy the base while surfaces made from it live, so
  // the menu's popups must be gone before the Display is.
  if (wmBase_ != nullptr) xdg_wm_base_destroy(wmBase_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (outputOrder_ != nullptr) kde_output_order_v1_destroy(outputOrder_);
  if (xdgOutputManager_ != nullptr) zxdg_output_manager_v1_destroy(xdgOutputManager_);
  if (layerShell_ != nullptr) zwlr_layer_shell_v1_destroy(layerShell_);
  if (shm_ != nullptr) wl_shm_destroy(shm_);
  if (subcompositor_ != nullptr) wl_subcompositor_destroy(subcompositor_);
  if (viewporter_ != nullptr) wp_viewporter_destroy(viewporter_);
  if (compositor_ != nullptr) wl_compositor_destroy(compositor_);
  wl_registry_destroy(registry_);
  // The destroy requests above are only queued in the client's buffer; the flush writes them out
  // before the disconnect closes the socket.
  wl_display_flush(display_);
  wl_display_disconnect(display_);
}

void Display::AddGlobal(wl_registry* registry, std::uint32_t name, const char* interface,
                        std::uint32_t version) {
  // Recorded for each interface, bound or not, since ChooseCharacterSurfaces also looks at ones
  // the backend doesn't bind. emplace keeps the first version where an interface comes more than
  // once, as wl_output does with several monitors.
  offered_.emplace(interface, version);
  const auto is = [interface](const wl_interface& i) { return std::strcmp(interface, i.name) == 0; };
  // The null test keeps the first global of an interface. A second one matches no branch further
  // down and is left unbound.
  if (is(wl_compositor_interface) && compositor_ == nullptr) {
    // 4: damage in buffer coordinates.
    compositorVersion_ = std::min(version, 4u);
    compositorOffered_ = version;
    compositor_ = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
  } else if (is(wl_subcompositor_interface) && subcompositor_ == nullptr) {
    subcompositor_ = Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
  } else if (is(wp_viewporter_interface) && viewporter_ == nullptr) {
    viewporter_ = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
  } else if (is(wl_shm_interface) && shm_ == nullptr) {
    shm_ = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
  } else if (is(wl_seat_interface) && seat_ == nullptr) {
    // PointerFrames() reads this number, so the cap must stay the same as the one passed to Bind
    // on the next line. Version 5 is the one that brings pointer frames.
    seatVersion_ = std::min(version, 5u);
    seat_ = Bind<wl_seat>(registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(seat_, &kSeatListener, this);
  } else if (is(zwlr_layer_shell_v1_interface) && layerShell_ == nullptr) {
    layerShellVersion_ = std::min(version, 4u);
    layerShell_ = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
  } else if (is(xdg_wm_base_interface) && wmBase_ == nullptr) {
    // The ping listener goes on at once, so that a ping can be answered from the first dispatch
    // on.
    wmBase_ = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
    xdg_wm_base_add_listener(wmBase_, &kWmBaseListener, this);
  } else if (is(zxdg_output_manager_v1_interface) && xdgOutputManager_ == nullptr) {
    xdgOutputManager_ = Bind<zxdg_output_manager_v1>(registry, name,
                                                     &zxdg_output_manager_v1_interface, version, 3);
    // Globals come in no fixed order. Outputs announced before the manager get their xdg-output
    // here, later ones in the wl_output branch.
    for (const auto& o : outputs_) BindXdgOutput(*o);
  } else if (is(kde_output_order_v1_interface) && outputOrder_ == nullptr) {
    outputOrder_ = Bind<kde_output_order_v1>(registry, name, &kde_output_order_v1_interface, version, 1);
    kde_output_order_v1_add_listener(outputOrder_, &kOrderListener, this);
  } else if (is(zwp_relative_pointer_manager_v1_interface) && relativeManager_ == nullptr) {
    relativeManager_ = Bind<zwp_relative_pointer_manager_v1>(
        registry, name, &zwp_relative_pointer_manager_v1_interface, version, 1);
    // The seat's pointer may exist already; if not, AddSeatPointer makes this call again once it
    // does.
    AddRelativePointer();
  } else if (std::strcmp(interface, "zwlr_screencopy_manager_v1") == 0) {
    // Only the protocol's presence matters, so it is noted and not bound.
    wlroots_ = true;
  } else if (std::strcmp(interface, "wp_fractional_scale_manager_v1") == 0) {
    fractionalScale_ = true;
  } else if (is(wl_output_interface)) {
    // The listeners keep the raw address of this Output. Held by a unique_ptr it stays put while
    // outputs_ grows; stored by value, it would move and leave them dangling.
    auto o = std::make_unique<Output>();
    o->owner = this;
    o->name = name;
    // 4: the output's name, for KDE's order where xdg-output gives none.
    o->output = Bind<wl_output>(registry, name, &wl_output_interface, version, 4);
    wl_output_add_listener(o->output, &kOutputListener, o.get());
    BindXdgOutput(*o);
    outputs_.push_back(std::move(o));
    outputsChanged_ = true;
  }
}

void Display::BindXdgOutput(Output& output) {
  // Safe to call in either order of globals: it waits for the manager and doesn't make a second
  // xdg-output, which would leak the first.
  if (xdgOutputManager_ == nullptr || output.xdgOutput != nullptr) return;
  output.xdgOutput = zxdg_output_manager_v1_get_xdg_output(xdgOutputManager_, output.output);
  zxdg_output_v1_add_listener(output.xdgOutput, &kXdgOutputListener, &output);
}

void Display::RemoveGlobal(std::uint32_t name) {
  // Registry names are unique among the live globals, so a match is that very output. Removal of a
  // global that isn't an output ends at the next test and leaves its bound object in place.
  const auto it = std::find_if(outputs_.begin(), outputs_.end(),
                               [name](const auto& o) { return o->name == name; });
  if (it == outputs_.end()) return;
  // Both proxies go before the Output is erased, since their listeners hold its address. A pointer
  // got from OutputAt() for this output is invalid from here on.
  if ((*it)->xdgOutput != nullptr) zxdg_output_v1_destroy((*it)->xdgOutput);
  wl_output_destroy((*it)->output);
  outputs_.erase(it);
  outputsChanged_ = true;
}

void Display::AddSeatPointer(bool hasPointer) {
  if (hasPointer && pointer_ == nullptr) {
    pointer_ = wl_seat_get_pointer(seat_);
    wl_pointer_add_listener(pointer_, &kPointerListener, this);
    AddRelativePointer();
  } else if (!hasPointer && pointer_ != nullptr) {
    // The relative pointer goes first and is set to null, so that AddRelativePointer makes a new
    // one if a pointer comes back.
    if (relativePointer_ != nullptr) zwp_relative_pointer_v1_destroy(relativePointer_);
    relativePointer_ = nullptr;
    wl_pointer_destroy(pointer_);
    pointer_ = nullptr;
    // A destroyed pointer delivers no leave event, so the state is cleared by hand; otherwise
    // PointerOnOurs() would stay true.
    pointerOnOurs_ = false;
  }
}

void Display::AddSeatKeyboard(bool hasKeyboard) {
  if (hasKeyboard && keyboard_ == nullptr) {
    keyboard_ = wl_seat_get_keyboard(seat_);
    wl_keyboard_add_listener(keyboard_, &kKeyboardListener, this);
  } else if (!hasKeyboard && keyboard_ != nullptr) {
    wl_keyboard_destroy(keyboard_);
    keyboard_ = nullptr;
    // As with the pointer, no leave event comes after the destroy.
    keyboardOnOurs_ = false;
  }
}

void Display::AddRelativePointer() {
  // Needs both the manager and the pointer, which arrive in either order. Both places that gain
  // one call this, and the call that finds the pair complete makes the object.
  if (relativeManager_ == nullptr || pointer_ == nullptr || relativePointer_ != nullptr) return;
  relativePointer_ = zwp_relative_pointer_manager_v1_get_relative_pointer(relativeManager_, pointer_);
  zwp_relative_pointer_v1_add_listener(relativePointer_, &kRelativeListener, this);
}

void Display::TakeOrder() {
  // The new order replaces the old one whole: "DP-2", "HDMI-1", done leaves just those two, in
  // that order. A moved-from vector has no promised content, so it is cleared before the next
  // names are added.
  order_ = std::move(pendingOrder_);
  pendingOrder_.clear();
  outputsChanged_ = true;
}

// Reading clears the flag, so several events between two calls give a single true, and a second
// caller would miss the change the first one took.
bool Display::TakeOutputsChanged() {
  const bool changed = outputsChanged_;
  outputsChanged_ = false;
  return changed;
}

DesktopReport Display::Report() const {
  std::vector<Monitor> monitors;
  for (const auto& o : outputs_) {
    // Monitors are listed in the order the outputs were announced. order_ refers to them by name
    // and is empty where no KDE order has come.
    Monitor m;
    m.bounds = o->Place();
    m.name = o->outputName;
    monitors.push_back(std::move(m));
  }
  return ReportOfOutputs(std::move(monitors), order_);
}

std::vector<Display::UsedGlobal> Display::UsedGlobals() const {
  std::vector<void*> bound = {compositor_, subcompositor_, viewporter_, shm_, seat_, layerShell_, wmBase_, xdgOutputManager_,
                              outputOrder_, relativeManager_};
  // One output stands for all of them, and there may be none at the moment.
  if (!outputs_.empty()) bound.push_back(outputs_.front()->output);
  std::vector<UsedGlobal> used;
  for (void* object : bound) {
    if (object == nullptr) continue;
    // The generated protocol types are all wl_proxy objects underneath, which lets one loop ask
    // each for its interface and version.
    auto* proxy = static_cast<wl_proxy*>(object);
    UsedGlobal g;
    g.interface = wl_proxy_get_class(proxy);
    g.version = wl_proxy_get_version(proxy);
    const auto offered = offered_.find(g.interface);
    // For a wl_compositor offered at 6 and bound at 4, version is 4 and offered is 6. An interface
    // not on record falls back to the bound version.
    g.offered = offered == offered_.end() ? g.version : offered->second;
    used.push_back(std::move(g));
  }
  return used;
}

const Output* Display::OutputAt(const ScreenRect& bounds) const {
  // The first match in order of announcement wins, so outputs showing the same area give the
  // earliest. The Display keeps ownership of what is returned.
  for (const auto& o : outputs_)
    if (o->Place() == bounds) return o.get();
  return nullptr;
}

}  // namespace wisplet::platform::wayland
