// The wayland backend: each character and the badge a layer surface on the primary output,
// placed by its margins (on wlroots compositors each character a subsurface of one layer
// surface instead), showing premultiplied shared-memory buffers cut to the frame's shape
// with the shape as its input region; a loop of its own over the compositor's socket and the
// timers. The menu is the drawing module's, in popups of the badge's layer surface; the version
// dialog and the message boxes are its dialogs in layer surfaces the compositor centres.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/desktop_settings.h"
#include "platform/linux_desktop/timer_table.h"
#include "platform/monitors.h"
#include "platform/platform.h"
#include "platform/wayland/wayland_display.h"
#include "platform/wayland/wayland_picture.h"
#include "platform/wayland/wayland_wait_rule.h"

struct zwlr_layer_surface_v1;
struct xdg_surface;
struct xdg_toplevel;
struct wp_viewport;

namespace wisplet::platform::drawing {
class Drawing;
}

namespace wisplet::platform::wayland {

class MenuPopups;
class DrawnWindow;

// The drawing scale: Scale= where the settings force one; else, where the compositor offers
// fractional scales, the output's own (its mode's pixels over its logical size) rounded half
// up; else the output's integer scale; always 1 to 4.
int ChooseWaylandScale(const DesktopSettings& settings, bool fractional, std::int32_t modeWidth,
                       std::int32_t logicalWidth, std::int32_t integerScale);
// The drawing scale on that output (none yet: 1, or Scale=).
int ChooseOutputScale(const DesktopSettings& settings, bool fractional, const Output* output);

class WaylandPlatform final : public Platform, private PointerListener {
 public:
  // display must be Ok() and offer the layer shell, wl_compositor and wl_shm.
  WaylandPlatform(std::unique_ptr<Display> display, const DesktopSettings& settings,
                  std::string programFolder);
  ~WaylandPlatform() override;
  WaylandPlatform(const WaylandPlatform&) = delete;
  WaylandPlatform& operator=(const WaylandPlatform&) = delete;

  void SetEventSink(EventSink* sink) override { sink_ = sink; }

  WindowId CreateWindow(WindowKind kind) override;
  void DestroyWindow(WindowId window) override;
  void MoveWindow(WindowId window, double left, double top, double width,
                  double height) override;
  void SetLeft(WindowId window, double left) override;
  void SetTop(WindowId window, double top) override;
  void SetWidth(WindowId window, double width) override;
  void SetHeight(WindowId window, double height) override;
  double Left(WindowId window) override;
  double Top(WindowId window) override;
  double Width(WindowId window) override;
  double Height(WindowId window) override;
  void ShowWindow(WindowId window) override;
  std::unique_ptr<Region> CreateRegion(const std::uint8_t* record,
                                       std::uint32_t byteCount) override;
  bool SetWindowRegion(WindowId window, std::unique_ptr<Region> region) override;
  void SetWindowPicture(WindowId window, std::shared_ptr<Picture> picture) override;
  bool SetTopmost(WindowId window) override;
  void RunMoveLoop(WindowId window) override;

  TimerId CreateTimer() override;
  void DestroyTimer(TimerId timer) override;
  void SetTimer(TimerId timer, int intervalMs, bool enabled) override;

  void DoEvents() override { Pass(0); }
  int RunEventLoop() override;
  [[noreturn]] void EndProgram(int exitStatus) override;
  void ReportProblem(const std::string& line) override;

  std::optional<int> PopupMenu(const std::vector<MenuEntry>& entries) override;
  void ShowMessage(const std::string& title, const std::string& text,
                   MessageIcon icon) override;
  std::unique_ptr<Dialog> CreateDialog(const DialogModel& model) override;

  DecodedPicture DecodePicture(const std::string& path) override;
  std::shared_ptr<Picture> LoadBuiltinPicture(BuiltinPicture which) override;

  float ScreenWidth() override;
  float ScreenHeight() override;
  float TwipsPerPixelX() override { return kTwipsPerPixel; }
  float TwipsPerPixelY() override { return kTwipsPerPixel; }
  int GetSystemMetrics(int index) override;
  int DrawingScale() override { return scale_; }

  std::string ProgramFolder() override { return programFolder_; }
  std::vector<std::string> ListSubfolders(const std::string& folder) override;
  std::vector<std::string> ListFiles(const std::string& folder,
                                     const std::string& patterns) override;
  std::uint64_t ClockTicks() override;

  // One pass of the loop: sends what is pending, waits at most waitMs (-1: as long as it
  // takes) for the compositor or a timer, then handles the events and fires the due timers.
  void Pass(int waitMs);
  const MonitorLayout& Layout() const { return layout_; }

  // The layer surface's listeners reach the backend through these.
  void Configured(WindowId window, zwlr_layer_surface_v1* layer, std::uint32_t serial);
  void Closed(WindowId window, zwlr_layer_surface_v1* layer);
  void SyncDone();
  void FrameDone(WindowId window);
  // The characters' layer's (where the characters are its subsurfaces).
  void CharacterLayerConfigured(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
  void CharacterLayerClosed();
  void CharacterLayerFrameDone();
  void AreaConfigured(std::uint32_t serial, std::uint32_t width, std::uint32_t height);
  void AreaClosed();
  void MaximizedSized(std::int32_t width, std::int32_t height);
  void MaximizedConfigured(std::uint32_t serial);
  // Measures KWin's work area again: a Plasma panel that comes tells a layer surface nothing.
  void RemeasureArea();
  // Whether the characters stand still for a full-screen window that covers them.
  bool Aside() const { return aside_; }

 private:
  friend class MenuPopups;
  friend class DrawnWindow;
  // The menus and dialogs drawn at 96 DPI times the output's scale (Scale= in the settings
  // sizes the characters, not the text), the drawing module loaded at the first one, drawn
  // anew after that scale changed; nullptr where the module cannot be loaded, said with `what`
  // cannot open.
  drawing::Drawing* Drawing(const char* what);
  std::unique_ptr<drawing::Drawing> drawing_;
  // Loads the module ahead, at the output's scale, when the pointer comes onto the badge: the
  // first menu then opens without waiting for it and the libraries it draws with.
  void PrepareDrawing();
  // KWin makes a surface pressed with the right button its active window, whatever its
  // keyboard interactivity, and keeps it so: the badge's surface, made afresh after its menu,
  // hands the keyboard back to the window that had it.
  void HandBackKeyboard(WindowId badge);
  // The output's own scale, whatever Scale= says: the menu's and the dialogs' pixels per
  // program pixel.
  int DrawnScale() const { return drawnScale_; }

  // The program's pixels are the compositor's logical pixels, at 96 DPI's twips.
  static constexpr float kTwipsPerPixel = 15;

  // The last configure of a layer surface not yet acknowledged. sway configures every layer
  // surface of the output after each move of any (hundreds a second, the size unchanged): a
  // surface's first configure is acknowledged with the next flush, later ones at most every
  // kAckGapNs, the last of them then. The protocol lets a client leave all but the last
  // unanswered, and the compositor forgets those the answer passes over.
  struct PendingAck {
    bool pending = false;
    bool soon = false;  // acknowledged with the next flush, however lately the last one went
    std::uint32_t serial = 0;
    std::int64_t lastNs = 0;  // when the last acknowledgement went
    void Take(std::uint32_t configureSerial, bool first) {
      serial = configureSerial;
      pending = true;
      soon = soon || first;
    }
  };
  static constexpr std::int64_t kAckGapNs = 250'000'000;
  // Sends the acknowledgement where one is due (all of them: `now`), and forgets it.
  static void AckIfDue(zwlr_layer_surface_v1* layer, PendingAck& ack, std::int64_t nowNs, bool now = false);

  struct Window {
    WindowKind kind = WindowKind::Hidden;
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // program pixels, primary-relative
    bool shown = false;
    std::shared_ptr<Picture> picture;
    std::shared_ptr<const WaylandRegion> shape;  // null: the whole box
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    // A character's on a compositor of CharacterSurfaces::Subsurfaces, instead of a layer
    // surface: a subsurface of the characters' layer.
    wl_subsurface* subsurface = nullptr;
    bool configured = false;
    bool dirty = false;
    PendingAck ack;
    // What the compositor was last sent.
    std::int32_t sentX = 0, sentY = 0, sentWidth = -1, sentHeight = -1;
    wl_buffer* sentBuffer = nullptr;
    int sentScale = 0;  // the buffer scale the surface was last given
    std::shared_ptr<const WaylandRegion> sentShape;
    // A subsurface's: where in its shape the characters' layer takes its presses (PressCores).
    std::vector<RegionRectPx> sentCores;
    bool sentAny = false;
    // The frame callback asked with the last commit of a character, until the compositor
    // answers it, and when it was asked.
    wl_callback* frame = nullptr;
    std::int64_t frameAskedNs = 0;
    // The surface a raise replaced, shown until the new one shows its first buffer, so that
    // the character never blinks.
    wl_surface* oldSurface = nullptr;
    zwlr_layer_surface_v1* oldLayer = nullptr;
    // Whether the next commit asks one: the cover check asks for the next answer it looks at,
    // not every commit, since each answer wakes the program.
    bool wantFrame = true;
  };
  struct Press {
    WindowId window = 0;
    int button = 0;
    double x = 0, y = 0;  // surface-local
  };
  // Compositors measure surface-local motion during a press differently (sway from where the
  // surface was at the press, KWin from where it is now), so the drag follows the relative
  // pointer's motion where it comes; else (no relative pointer, or a compositor that moves
  // the pointer of an absolute device without relative motion, as KWin does) the
  // surface-local motion, measured from the place the compositor confirms it has (a sync
  // after each move). The first frame of motion tells which.
  struct Drag {
    enum class Mode { Undecided, Relative, Surface };
    WindowId window = 0;
    double anchorX = 0, anchorY = 0;  // surface-local place of the press
    Mode mode = Mode::Surface;
    bool frameMotion = false, frameRelative = false;  // what the frame so far brought
    std::int32_t startX = 0, startY = 0;  // the window's place when the drag began
    double movedX = 0, movedY = 0;        // the pointer's motion since, relative drags
    // Where the compositor has the surface: the place motion is measured from.
    std::int32_t baseX = 0, baseY = 0;
    bool syncPending = false;
    std::int32_t syncX = 0, syncY = 0;  // the place the pending sync confirms
    bool done = false;
  };

  Window* Find(WindowId window);
  // A place or size from twips, and back.
  void SetPixels(WindowId window, std::int32_t Window::*field, double twips);
  double TwipsOf(WindowId window, std::int32_t Window::*field);
  WindowId ByNative(wl_surface* surface) const;
  void MakeSurface(WindowId id, Window& w);
  void DropSurface(Window& w);
  void DropOldSurface(Window& w);
  // Brings a pressed character in front of the others, as far as the layer shell lets a
  // client: it leaves the order within a layer to the compositor, which stacks a newly made
  // surface above the others of its layer (KWin) or below them (sway 1.7). So the pressed one
  // is made afresh, or else every other one, from the front backwards. A subsurface is placed
  // right above the front one.
  void BringToFront(WindowId id);
  // A character's surface made afresh takes its new place in stack_.
  void Restack(WindowId id);
  void Touch(Window& w) { w.dirty = true; }
  // Where the compositor answers every margin change with a configure of each layer surface
  // on the output (CharacterSurfaces::Subsurfaces), the characters are desynchronized
  // subsurfaces of one layer surface over the whole primary output, in the characters' layer,
  // which shows one transparent pixel and takes no input. A character's own commits show its
  // pictures at once; its place and its order among the others (place_above, exact) change
  // with the next commit of that layer surface, one a flush, which changes no layer-surface
  // state. The cover check asks that surface's frame callbacks.
  // sway 1.7 keeps the pointer on a pressed layer surface until the release, but not on a
  // pressed subsurface of one. So where the compositor can size that one pixel to the whole
  // output (a viewport), the layer takes the presses on the middle of each character (its
  // core, the largest rectangle inside the shape, at the character's place, sent with each
  // commit of the layer that moves one); the subsurface takes only the rest of its shape. A press read
  // however late keeps its drag there, and the characters' input as a whole is still exactly
  // their shapes.
  struct CharacterLayer {
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    std::uint32_t output = 0;  // the registry name of the output it is on
    wl_buffer* pixel = nullptr;
    // The pixel shown at the output's size; null where the compositor offers no viewporter.
    wp_viewport* viewport = nullptr;
    // Where there is no viewport: transparent and of the output's size, shown while the left
    // button is held on a character, since a surface takes the pointer only within its size.
    wl_buffer* whole = nullptr;
    std::uint32_t width = 0, height = 0;  // the last configure's
    bool configured = false;
    bool ackPending = false;
    std::uint32_t ackSerial = 0;
    // A subsurface's place or order changed: they take effect with its next commit.
    bool commitPending = false;
    // A subsurface committed since the last flush (a new picture shown).
    bool stepped = false;
    bool catching = false;
    // A character's cores moved, changed or went: the layer's input region goes anew with
    // its next commit, from this region object, emptied and filled again each time (one made
    // and destroyed for each commit would bring an event back for each).
    bool coresChanged = false;
    wl_region* cores = nullptr;
    wl_callback* frame = nullptr;
    std::int64_t frameAskedNs = 0;
    bool wantFrame = true;
  };
  bool Subsurfaces() const { return display_->Characters() == CharacterSurfaces::Subsurfaces; }
  // Whether the characters' layer takes the presses on the characters' cores.
  bool PressesOnLayer() const { return Subsurfaces() && display_->Viewporter() != nullptr; }
  // The front character whose shape, where the compositor has it, holds the layer's pixel
  // (x, y); 0 where none does.
  WindowId CharacterAt(std::int32_t x, std::int32_t y) const;
  // The layer's input region: every shown character's cores at its place.
  void SendCores();
  CharacterLayer characters_;
  // The drag's move is confirmed by a sync once the characters' layer has carried it.
  bool dragSyncWanted_ = false;
  // Made on the primary at the first character, and afresh on a new primary.
  void MakeCharacterLayer();
  void DropCharacterLayer();
  void MakeSubsurface(WindowId id, Window& w);
  // Whether the characters' layer takes the pointer everywhere (the left button held on a
  // character) or nowhere.
  void CatchPointer(bool all);
  // Acknowledges its configure, and commits it where a subsurface's place or order changed,
  // or a frame callback is to be asked.
  void CommitCharacterLayer();
  // The pointer's place on the characters' layer made local to the dragged character.
  void FromCharacterLayer();
  // The pointer left the catching layer or a subsurface; whether an enter followed is known
  // once the events read with it are handled.
  bool pointerLeftCatch_ = false;
  // The pointer went elsewhere while the button was held: a drag ends, and the catch with it.
  void PointerTakenAway();
  void CheckLayerCovered();
  // The compositor's region for a shape's input: made at its first showing and kept, so that
  // an animation step sends one request rather than one for each of its rectangles (a region
  // set on a surface is copied there, the object stays ours). A rim is the shape less its
  // cores, a subsurface's where the characters' layer takes the presses on those.
  struct InputShape;
  const InputShape& InputRegion(const WaylandRegion& shape, bool rim = false);
  void DropInputRegions();
  // Sends every changed window to the compositor, then flushes the connection.
  void Flush();
  void Send(WindowId id, Window& w);
  // Handles the events read already; how many there were.
  int DispatchPending();
  // What decides whether the pass about to wait sleeps on its timer alone (WaitsForTimerAlone).
  LoopState WaitState(bool sendBlocked, std::optional<std::int64_t> dueNs, std::int64_t nowNs) const;
  // Sleeps on the timer alone (the read prepared), then reads and handles what the compositor
  // sent meanwhile.
  void SleepThenRead(int timeoutMs);
  void DeliverPresses();
  [[noreturn]] static void Lost();
  void RefreshLayout();
  // The primary output's scale, learnt anew when the outputs change: the buffers are made
  // again at a new one, and the windows shown again with them.
  void RefreshScale();
  // At a new scale of the primary output (its logical size changes, its mode stays), the
  // windows keep their spots on it.
  void KeepPlacesAtNewScale(const ScreenRect& before, const Output& primary);
  std::int32_t primaryModeWidth_ = 0, primaryModeHeight_ = 0;
  // The work area's probes on the primary, never shown and never taking a click: a layer
  // surface anchored to all four edges with exclusive zone 0, whose configures tell the size
  // the layer-shell panels leave (and come again as they come and go); and, on KWin, a
  // maximized toplevel, whose first configure tells the size of KWin's work area, which
  // Plasma's own panels (windows of Plasma's panel role, no layer surfaces) take their share
  // of too. Neither is told where its area lies.
  struct AreaProbe {
    wl_surface* surface = nullptr;
    zwlr_layer_surface_v1* layer = nullptr;
    std::uint32_t output = 0;            // the registry name of the output it measures
    std::int32_t width = 0, height = 0;  // 0: not told yet
    wl_surface* window = nullptr;
    xdg_surface* windowXdg = nullptr;
    xdg_toplevel* toplevel = nullptr;
    std::int32_t windowWidth = 0, windowHeight = 0;  // the pending configure's size
    std::int32_t maximizedWidth = 0, maximizedHeight = 0;  // 0: not told
    PendingAck ack;
  };
  void MakeAreaProbe();
  void DropAreaProbe();
  // The maximized toplevel, made afresh to be told the size again: KWin tells an unmapped
  // window no change of its work area.
  void MakeMaximizedProbe();
  void DropMaximizedProbe();
  // The measured output's work area in the report, once the probe has been told its size.
  void ApplyWorkArea(DesktopReport& report) const;
  // A full-screen window covers the characters' layer on sway and KWin, and both stop
  // answering the frame callbacks of what it covers: while every character wholly on the
  // primary has waited long for its answer, the program's timers hold (no CPU), and the first
  // answer lets them go.
  void AskFrame(WindowId id, Window& w);
  void DropFrame(Window& w);
  void CheckCovered();

  // PointerListener
  void PointerEnter(wl_surface* surface, double x, double y) override;
  void PointerLeave(wl_surface* surface) override;
  void PointerMotion(double x, double y) override;
  void PointerButton(std::uint32_t button, bool pressed) override;
  void PointerMoved(double dx, double dy) override;
  void PointerFrame() override;
  // The dragged window goes where the drag says: the start plus the motion, or the pointer's
  // surface-local place less the press's, from the confirmed place.
  void FollowDrag();

  std::unique_ptr<Display> display_;
  DesktopSettings settings_;
  std::string programFolder_;
  int scale_ = 1;
  int drawnScale_ = 1;
  std::unique_ptr<BufferMaker> buffers_;
  MonitorLayout layout_;
  // The primary output by its registry name: an output object goes with its global, perhaps
  // in the middle of a dispatch that still speaks of it.
  std::uint32_t primaryName_ = 0;
  AreaProbe area_;
  int areaTimer_ = 0;
  // How often KWin's work area is measured again: Plasma's panels change seldom.
  static constexpr int kAreaCheckMs = 3000;
  const Output* Primary() const;
  EventSink* sink_ = nullptr;
  std::unordered_map<WindowId, Window> windows_;
  WindowId nextWindow_ = 1;
  linux_desktop::TimerTable timers_;
  // The last parse of each region record handed over, with the bytes it was parsed from.
  struct ParsedRecord {
    std::vector<std::uint8_t> bytes;
    std::shared_ptr<const WaylandRegion> region;
  };
  std::unordered_map<const std::uint8_t*, ParsedRecord> parsedRecords_;
  struct InputShape {
    WaylandRegion shape;
    bool rim;
    wl_region* region;
    std::vector<RegionRectPx> cores;  // a rim's
  };
  std::vector<InputShape> inputRegions_;
  static constexpr std::size_t kMaxInputRegions = 256;
  // The picture of a window that has none: the button face in the shape.
  std::shared_ptr<WaylandPicture> blank_;

  wl_surface* pointerSurface_ = nullptr;
  double pointerX_ = 0, pointerY_ = 0;
  bool leftHeld_ = false;
  std::deque<Press> presses_;
  // The characters' surfaces from back to front, as the compositor stacks them.
  std::vector<WindowId> stack_;
  Press lastPress_;  // the press being handled, where a drag takes its anchor
  std::optional<Drag> drag_;
  wl_callback* dragSync_ = nullptr;
  bool aside_ = false;
  int coverCheckTimer_ = 0;
  static constexpr int kCoverCheckMs = 500;
  // How long a frame callback may wait before its surface counts as covered: compositors
  // answer within a frame or two of a visible surface.
  static constexpr std::int64_t kCoveredAfterNs = 400'000'000;
  // How early a timer may fire to share a wake-up with one that is due now.
  static constexpr std::int64_t kCoalesceNs = 2'000'000;
  // The last look at the socket, and how long after it a yield looks no more.
  std::int64_t lastLookNs_ = 0;
  static constexpr std::int64_t kLookGapNs = 5'000'000;
};

}  // namespace wisplet::platform::wayland
