// The x11 backend: character windows and the handle on an X connection of the program's own
// (SHAPE masks, pixmap backgrounds), timers and a loop of its own, and the menu, the version
// dialog and the message boxes drawn by the drawing module in windows of that connection.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/desktop_settings.h"
#include "platform/drawn/drawing.h"
#include "platform/linux_desktop/timer_table.h"
#include "platform/platform.h"
#include "platform/monitors.h"
#include "platform/x11/x11_compositing.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_layout.h"
#include "platform/x11/x11_region.h"
#include "platform/x11/x11_units.h"

namespace wisplet::platform::x11 {

using linux_desktop::TimerTable;

// The desktop's logical DPI as desktops publish it to X programs (Xft.dpi) when the connection
// opened, else 96.
double LogicalDpi(const Connection& connection);

class X11Platform final : public Platform {
 public:
  // Ends the process when no display can be opened.
  // settings: the program settings file's start-up keys (full-screen programs, drawing scale).
  // programFolder: the program folder of this run; empty: the executable's folder.
  // display: the connection CheckDisplay opened, which the backend takes; none: it opens one.
  explicit X11Platform(const DesktopSettings& settings = {}, std::string programFolder = {},
                       OpenedDisplay display = {});
  ~X11Platform() override;
  X11Platform(const X11Platform&) = delete;
  X11Platform& operator=(const X11Platform&) = delete;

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

  void DoEvents() override;
  int RunEventLoop() override;
  using Platform::EndProgram;
  [[noreturn]] void EndProgram(int exitStatus) override;
  void ReportProblem(const std::string& line) override;

  std::optional<int> PopupMenu(const std::vector<MenuEntry>& entries) override;
  void ShowMessage(const std::string& title, const std::string& text,
                   MessageIcon icon) override;
  std::unique_ptr<Dialog> CreateDialog(const DialogModel& model) override;

  DecodedPicture DecodePicture(const std::string& path) override;
  void GiveBackPixels(std::vector<std::uint32_t>&& pixels) override;
  std::shared_ptr<Picture> LoadBuiltinPicture(BuiltinPicture which) override;

  float ScreenWidth() override;
  float ScreenHeight() override;
  float TwipsPerPixelX() override { return twipsPerPixel_; }
  float TwipsPerPixelY() override { return twipsPerPixel_; }
  int GetSystemMetrics(int index) override;
  int DrawingScale() override { return mapping_.scale; }

  std::string ProgramFolder() override;
  std::vector<std::string> ListSubfolders(const std::string& folder) override;
  std::vector<std::string> ListFiles(const std::string& folder,
                                     const std::string& patterns) override;
  std::uint64_t ClockTicks() override;

  // ---- for the dialogs and the backend tests
  // One pass of the program's loop: waits at most `waitMs` (-1: as long as it takes) for a
  // timer to come due or our connection to have events, then runs what is pending: our
  // events, the due timers.
  void Pass(int waitMs);
  const Connection& Conn() const { return *connection_; }
  // Where the program's pixels stand on the screen (origin and drawing scale).
  const ScreenMapping& Mapping() const { return mapping_; }
  // The monitors as last read, in device pixels.
  const MonitorLayout& Layout() const { return layout_; }
  // Whether the characters stand aside for a full-screen program in front.
  bool Aside() const { return aside_; }
  // Whether the screen is composited, as last told: the windows and pictures take the 32-bit
  // visual with alpha while it is (Conn().Argb()).
  const CompositingWatch& Compositing() const { return compositing_; }
  // Twips per device pixel at the desktop's own DPI, whatever the drawing scale: the menu and
  // the dialog are drawn at that DPI, so their insides are laid out by it.
  float DeviceTwipsPerPixel() const { return deviceTwipsPerPixel_; }
  // The menus and dialogs drawn at the desktop's DPI: the drawing module is loaded when they
  // are first needed and kept for the next ones (its fonts stay loaded). nullptr where the
  // module cannot be loaded, said on standard error with `what` cannot open.
  drawing::Drawing* Drawing(const char* what);
  // Loads the module ahead, when the pointer comes onto the handle: the first menu then opens
  // without waiting for it and the libraries it draws with.
  void PrepareDrawing();
  // The X window of a program window; 0 for a hidden one or an unknown id.
  xcb_window_t NativeWindow(WindowId window) const;
  // While a menu, a dialog or a message box runs its loop, the program's windows take no mouse
  // input; its timers and our other events go on.
  void EnterModal();
  void LeaveModal();
  // The open menu's or dialog's own handling of our connection's events: each event goes to
  // it first, and is the backend's only when it returns false. nullptr: none.
  void SetModalHandler(std::function<bool(const xcb_generic_event_t*)> handler) {
    modalHandler_ = std::move(handler);
  }
  // The program's dialog or message box, once mapped, stands above the characters until it
  // goes (the characters' restacks leave it there).
  void KeepAbove(xcb_window_t dialog);
  void ReleaseAbove(xcb_window_t dialog);
  // A top-level window of the program's besides the characters (a dialog, a message box), from
  // its making to its end: its events are its own, whatever window manager makes it active.
  void AddOwnWindow(xcb_window_t window) { ownWindows_.push_back(window); }
  void RemoveOwnWindow(xcb_window_t window);
  // What is open in a modal loop now, for the backend tests: the menu and its panes' windows
  // (the menu first), the dialog or message box shown (0: none).
  drawing::Menu* OpenMenu() const { return openMenu_; }
  const std::vector<xcb_window_t>& OpenMenuWindows() const { return menuWindows_; }
  xcb_window_t OpenDialogWindow() const {
    return ownDialogs_.empty() ? 0 : ownDialogs_.back().first;
  }
  // Closes the open menu choosing nothing, or the open dialog as its close button does.
  void CloseModal() {
    if (modalClose_) modalClose_();
  }
  void SetModalClose(std::function<void()> close) { modalClose_ = std::move(close); }
  // Runs the action once after delayMs, in whatever loop runs then (the program's, a menu's,
  // a dialog's): the backend tests drive the modal loops with it.
  void RunLater(int delayMs, std::function<void()> action);
  // The frame a window manager puts around a top-level window: left, right, top, bottom
  // pixels; zeros where there is no window manager or it does not say.
  std::array<int, 4> FrameExtents(xcb_window_t window);
  // Our connection's requests reach the server now (the end of an event pass).
  void Flush();

 private:
  struct Window {
    WindowKind kind = WindowKind::Hidden;
    xcb_window_t xid = 0;  // 0: never shown, no X window
    std::int32_t x = 0, y = 0, width = 0, height = 0;  // the program's pixels (ScreenMapping)
    bool topmost = false;
    bool shown = false;  // shown by the program; off the screen while the characters are aside
    std::uint16_t unsentConfigure = 0;  // geometry changed since the last flush
    std::shared_ptr<Picture> picture;  // kept so that its pixmap lives while shown
    std::unique_ptr<Region> region;    // the shape last set, for a window made again
    bool unsentShape = false;          // with alpha: the shape waits for the end of the pass
    bool unsentMap = false;            // shown before its first picture (MapNative)
    bool wholeInputShape = false;      // which of the two input shapes it has (NewInputShape)
  };
  struct MoveState {
    WindowId window = 0;
    int anchorX = 0, anchorY = 0;  // root position of the pointer when the drag began
    int startX = 0, startY = 0;    // the window's position then
    bool pending = false;
    int x = 0, y = 0;
    bool done = false;
  };
  struct Press {
    WindowId window = 0;
    int rootX = 0, rootY = 0;
  };

  Window* Find(WindowId window);
  // Makes the window's X window in the connection's current visual: at 0, 0 for a new one;
  // for one made again, where the program put it, with its states, events and background.
  void MakeNativeWindow(Window& w, bool again);
  // Follows the compositor: when it came or went, every picture goes to the server again in
  // the other format and every window is made again in the other visual, each in the place
  // of its old one. Waits while a drag or a modal loop runs.
  void FollowCompositing();
  // With alpha, a compositor may show the whole box of a shaped window, which the server paints
  // only inside the shape: a shape goes to the server after the picture that goes with it (at
  // the end of the pass), so that the new picture's transparent pixels replace the old one's,
  // and a window is mapped or resized with no shape, so that its whole box takes its picture
  // (the server fills a new window's box with the screen beneath).
  void ShapeLater(WindowId id, Window& w);
  // GNOME Shell (mutter) under XWayland gives an X window's shape to its Wayland surface only at
  // the surface's first commit after mutter saw the shape change, and a commit without one makes
  // the whole box take clicks again: those beside a character would be lost in the X server.
  // Before each new picture (each commit) a shaped window's input shape switches between a
  // box larger than the window and the bounding shape, both of which leave the bounding shape
  // taking the clicks.
  // Mutter may see that switch only after the commit, so a moment after a new picture or shape
  // the window is switched once more, a moment later repainted, and then switched again
  // (SettleInputShapes): a commit then always finds a switch that mutter has seen.
  void NewInputShape(Window& w);
  void SettleLater(WindowId id);
  void SettleInputShapes();
  // In the root visual a window shown before it has a picture (a character is shown, then
  // given its shape and its first frame) is mapped right after that picture comes, or at the end
  // of the loop's pass if none comes: the server paints it once, shaped, rather than first as a
  // box of the face colour and then again for each change.
  void MapNative(WindowId id, Window& w);
  void SendUnsentMap(Window& w);
  // Flush, where a yield's pass (DoEvents) leaves the windows waiting for their picture.
  void SendRequests(bool maps);
  // Geometry changes wait for the end of the event pass, so that the motion tick's Left and
  // Top go to the server as one move.
  void Configure(WindowId id, Window& w, std::uint16_t mask);
  void SendConfigure(Window& w);
  // Handles our connection's events; reads the socket only when it is known to be readable,
  // otherwise takes what xcb has queued already (a read that finds nothing costs a call).
  // Whether it handled anything: what it handled may have requests to send.
  bool DispatchEvents(bool readSocket);
  void HandleEvent(const xcb_generic_event_t* event);
  void HandlePress(const xcb_button_press_event_t* event);
  // A press with any button brings a character in front of the others, as the activation by a
  // press does on Windows, and gives it the top place in the order the restacks keep.
  void BringToFront(WindowId window);
  // Whether a character of the program above this one overlaps it where it stands.
  bool CoveredByOwnWindow(WindowId window);
  // Puts the topmost characters, in their order, right above that window (to the top of the
  // stack for 0).
  void RaiseTopmost(xcb_window_t above = 0);
  // The highest window of another program that covers a topmost character and that they
  // belong above: not a menu or tooltip (override-redirect), not one of the program's own,
  // not another program's keep-above window; 0 for none. A few round trips.
  std::optional<xcb_window_t> CoveringWindow();
  // Whether a top-level window (a window manager's frame, or the client itself) belongs to a
  // client that stays above others or is one of the program's own.
  bool LeftAbove(xcb_window_t topLevel);
  // Whether this window is a character that is to be on the screen now.
  bool OnScreen(const Window& w) const;
  // Whether the X window is the program's dialog or message box.
  bool IsOwnDialog(xcb_window_t window) const;
  void RaiseOwnDialogs();
  void EndMove(bool atPointer, int rootX, int rootY);
  // Reads the monitors afresh, moves the origin to the new primary's corner (the windows keep
  // their places on the screen) and brings back what stood on a monitor that went away.
  void RefreshLayout();
  // The full-screen rule: follows the active window's state and place, and steps aside or
  // comes back when the answer changes.
  void FollowActiveWindow();
  bool FullScreenInFront();
  // What we are told of the active window: its state and its place; while the characters
  // are aside, its place only.
  std::uint32_t ActiveWindowEvents() const;
  // Selects events on another program's window (a panel's struts always among them); never
  // on the root or on one of ours.
  void SelectEvents(xcb_window_t window, std::uint32_t events);
  // Aside: the look, once a second, at whether the full-screen window is still in front.
  void PollAside();
  void StepAside();
  void ComeBack();
  // Fires the due timers.
  void FireTimers();

  std::shared_ptr<Connection> connection_;
  ShapeCache shapes_;
  CompositingWatch compositing_;
  bool compositingStale_ = false;
  bool inputShapeEachPicture_ = false;  // under GNOME Shell (NewInputShape)
  enum class SettleStep { Idle, Switch, Repaint, Last };
  int settleTimer_ = 0;
  SettleStep settleStep_ = SettleStep::Idle;  // the next step of SettleInputShapes
  bool changedSinceStep_ = false;             // a picture or shape since its last step
  std::vector<WindowId> unsettled_;
  static constexpr int kSettleStepMs = 50;
  // The last parse of each region record handed over, with the bytes it was parsed from.
  struct ParsedRecord {
    std::vector<std::uint8_t> bytes;
    std::unique_ptr<X11Region> region;
  };
  std::unordered_map<const std::uint8_t*, ParsedRecord> parsedRecords_;
  EventSink* sink_ = nullptr;
  DesktopSettings settings_;
  std::string programFolder_;
  float twipsPerPixel_ = 15;        // the program's pixels
  float deviceTwipsPerPixel_ = 15;  // the device's, 1440 / the desktop's DPI
  ScreenMapping mapping_;
  LayoutSource layoutSource_;
  MonitorLayout layout_;
  bool layoutStale_ = false;
  std::vector<xcb_window_t> watchedPanels_;
  // The active window whose state and place are followed (0: none), and whether to look again.
  xcb_window_t activeWindow_ = 0;
  bool activeStale_ = false;
  bool aside_ = false;

  std::unordered_map<WindowId, Window> windows_;
  std::unordered_map<xcb_window_t, WindowId> byNative_;
  WindowId nextWindow_ = 1;
  std::vector<WindowId> unsentConfigures_;
  std::vector<WindowId> unsentShapes_;
  std::vector<WindowId> unsentMaps_;
  std::vector<WindowId> topmostOrder_;  // in the order they were made topmost
  // The slow look, once a second, for what the events cannot tell; and the quick one, soon
  // after an event that may mean another program's window came over the characters.
  int coverCheckTimer_ = 0;
  int coverSoonTimer_ = 0;
  std::int64_t lastCoverCheckNs_ = 0;
  static constexpr std::int64_t kCoverGapNs = 40'000'000;
  static constexpr int kCoverCheckMs = 1000;
  int asidePollTimer_ = 0;
  static constexpr int kAsidePollMs = 1000;
  void CheckCoverSoon();
  void CheckCover();
  // The top-level windows looked into, and the client found in each (the window itself where
  // there is no window manager's frame).
  std::unordered_map<xcb_window_t, xcb_window_t> clientOf_;

  // The program's timers and the backend's own, in one table.
  TimerTable timers_;

  int modalDepth_ = 0;
  std::optional<MoveState> move_;
  Press lastPress_;
  std::function<bool(const xcb_generic_event_t*)> modalHandler_;
  std::function<void()> modalClose_;
  drawing::Menu* openMenu_ = nullptr;
  std::vector<xcb_window_t> menuWindows_;
  // Mapped, kept above the characters: each with its outermost window (its frame).
  std::vector<std::pair<xcb_window_t, xcb_window_t>> ownDialogs_;
  std::vector<xcb_window_t> ownWindows_;  // made, not yet destroyed
  std::unique_ptr<drawing::Drawing> drawing_;
  // The pixels given back by the program, decoded into again until the program next waits.
  std::vector<std::uint32_t> sparePixels_;
  // When a pass last looked at the sockets, and how soon a yield looks again.
  std::int64_t lastLookNs_ = 0;
  static constexpr std::int64_t kLookGapNs = 5'000'000;
  // How early a timer may fire to share a wake-up with one that is due now.
  static constexpr std::int64_t kCoalesceNs = 2'000'000;
};

}  // namespace wisplet::platform::x11
