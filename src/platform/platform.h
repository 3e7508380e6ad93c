// The window-system operations the program relies on, and nothing more. Every backend
// (fake for tests, x11 on Linux, win32 on Windows) implements this one table.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/host/exit_status.h"

namespace wisplet::platform {

using WindowId = std::uint32_t;  // 0 is never a window
using TimerId = std::uint32_t;   // 0 is never a timer

// Mouse buttons as the press events report them.
enum : int { kButtonLeft = 1, kButtonRight = 2, kButtonMiddle = 4 };

// The two metrics behind the floor line of the bouncing motion.
enum : int { SM_CYCAPTION = 4, SM_CYFULLSCREEN = 17 };

enum class WindowKind {
  Character,      // borderless, no taskbar entry; may be raised into the topmost band
  ControlHandle,  // borderless, no taskbar entry, an ordinary (not topmost) window
  Hidden,         // never shown: the picture store
};

enum class MessageIcon { None, Error };

// Pictures built into the executable.
enum class BuiltinPicture { ControlFace, ProgramIcon };

// A decoded picture the backend can show without decoding again (an X pixmap, a bitmap).
class Picture {
 public:
  virtual ~Picture() = default;
  virtual int Width() const = 0;   // pixels
  virtual int Height() const = 0;  // pixels
};

enum class DecodeStatus {
  Ok,
  Unreadable,  // not a picture the backend can decode, or 0 pixels in a direction
  TooLarge,    // more than kMaxPictureSide pixels in a direction as the header states it, or
               // more than kMaxPicturePixels pixels in all
};

// A picture whose header claims more than this many pixels in either direction is refused
// before any pixel is decoded, so a crafted file cannot make the program allocate gigabytes.
inline constexpr int kMaxPictureSide = 8192;
// A file of a few bytes can still declare a canvas of millions of pixels within that limit
// (a GIF's logical screen, a BMP's missing rows); a decoder refuses to build more than this
// many pixels for one picture (64 MB of 32-bit pixels).
inline constexpr std::int64_t kMaxPicturePixels = 16777216;

struct DecodedPicture {
  DecodeStatus status = DecodeStatus::Unreadable;
  int width = 0;   // pixels
  int height = 0;  // pixels
  // Row-major colour values as a picture box's Point gives them: 0x00BBGGRR, with pixels the
  // image leaves transparent already composited over the button-face colour.
  std::vector<std::uint32_t> pixels;
  std::shared_ptr<Picture> picture;  // for display; null unless status is Ok
};

// A native window shape built from a region record (ExtCreateRegion).
class Region {
 public:
  virtual ~Region() = default;
};

// One entry of a popup menu as the backend presents it.
struct MenuEntry {
  enum class Kind { Command, Submenu, Separator };
  Kind kind = Kind::Command;
  std::string caption;  // UTF-8
  bool checked = false;
  int command = 0;                  // reported back when a Command entry is chosen
  std::vector<MenuEntry> children;  // a Submenu's entries
};

// The version dialog as the program lays it out; all places and sizes in twips within the
// client area.
struct DialogFont {
  std::string face;  // UTF-8
  double points = 9;
  bool bold = false;
};

struct DialogControl {
  enum class Kind { Image, Label, Button, Line };
  Kind kind = Kind::Label;
  std::string name;  // "Label2(0)", "Command1", ...
  std::string text;  // UTF-8
  int left = 0, top = 0, width = 0, height = 0;
  DialogFont font;
  bool isDefault = false;     // the button Enter presses
  std::uint32_t colour = 0;   // lines: 0x00BBGGRR
  int thicknessPixels = 1;    // lines
  bool closesDialog = false;  // a button whose click unloads the dialog
};

struct DialogModel {
  std::string caption;  // UTF-8
  int clientWidth = 0, clientHeight = 0;  // twips
  bool showInTaskbar = false;
  bool fixedFrame = true;     // fixed dialog frame, no minimise or maximise button
  bool closeButton = true;    // the title bar's close button closes it
  std::vector<DialogControl> controls;
};

// A dialog created hidden, so that its Load can read its outer size and place it.
class Dialog {
 public:
  virtual ~Dialog() = default;
  virtual float OuterWidth() = 0;   // twips, frame and title bar included
  virtual float OuterHeight() = 0;  // twips
  virtual void SetLeft(float twips) = 0;
  virtual void SetTop(float twips) = 0;
  // Shows it modally: the program's other windows take no mouse input while their timers go
  // on. Returns when the dialog has been closed (its OK button, Enter, the close button).
  virtual void ShowModal() = 0;
};

// What a backend delivers to the program, always on the one user-interface thread and only
// from the event loop, a yield, a modal loop (move loop, menu, dialog, message box).
class EventSink {
 public:
  virtual ~EventSink() = default;
  virtual void OnTimer(TimerId timer) = 0;
  // x and y are in twips relative to the window's top-left corner.
  virtual void OnMouseDown(WindowId window, int button, int shift, float x, float y) = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  virtual void SetEventSink(EventSink* sink) = 0;

  // ---- windows. Positions and sizes are in twips; a backend stores pixels (twips divided by
  // twips per pixel, rounded to nearest, ties to even) and reports pixels times twips per pixel.
  virtual WindowId CreateWindow(WindowKind kind) = 0;  // hidden until shown
  virtual void DestroyWindow(WindowId window) = 0;
  virtual void MoveWindow(WindowId window, double left, double top, double width,
                          double height) = 0;
  virtual void SetLeft(WindowId window, double left) = 0;
  virtual void SetTop(WindowId window, double top) = 0;
  virtual void SetWidth(WindowId window, double width) = 0;
  virtual void SetHeight(WindowId window, double height) = 0;
  virtual double Left(WindowId window) = 0;
  virtual double Top(WindowId window) = 0;
  virtual double Width(WindowId window) = 0;
  virtual double Height(WindowId window) = 0;
  virtual void ShowWindow(WindowId window) = 0;
  // ExtCreateRegion with the identity transform: null when the bytes are no valid region data
  // (dwSize other than 32, a type other than rectangles, counts that do not fit byteCount).
  virtual std::unique_ptr<Region> CreateRegion(const std::uint8_t* record,
                                               std::uint32_t byteCount) = 0;
  // SetWindowRgn with redraw: the window takes the shape at once; false on failure.
  virtual bool SetWindowRegion(WindowId window, std::unique_ptr<Region> region) = 0;
  // The picture painted as the window's background at its top-left corner, unscaled.
  virtual void SetWindowPicture(WindowId window, std::shared_ptr<Picture> picture) = 0;
  // Above every window that is not topmost, and shown; place and size unchanged.
  virtual bool SetTopmost(WindowId window) = 0;
  // Releases the mouse capture and runs the window system's modal move loop: the user moves
  // the window with the mouse until the left button is released. Timers fire meanwhile.
  virtual void RunMoveLoop(WindowId window) = 0;

  // ---- timers: a timer fires while it is enabled and has an interval above 0. Enabling a
  // disabled timer, or giving a running one an interval, restarts its countdown from zero.
  virtual TimerId CreateTimer() = 0;
  virtual void DestroyTimer(TimerId timer) = 0;
  virtual void SetTimer(TimerId timer, int intervalMs, bool enabled) = 0;

  // ---- events
  virtual void DoEvents() = 0;  // yield: deliver pending events before returning
  // Runs until the program is ended; returns the process exit code on real backends.
  virtual int RunEventLoop() = 0;
  // Ends the program at once with a process exit status (host/exit_status.h): no further
  // handler runs. On fake it unwinds to the test.
  [[noreturn]] virtual void EndProgram(int exitStatus) = 0;
  // The ordinary end: the user chose exit.
  [[noreturn]] void EndProgram() {
    EndProgram(host::kExitOk);
    std::abort();  // never reached: ending the program does not return
  }
  // One line telling why the program cannot go on, for the terminal it was started from
  // (standard error on Linux); nothing where it has none, as a Windows program has not.
  virtual void ReportProblem(const std::string& line) { (void)line; }

  // ---- menus, message boxes, the version dialog (all modal)
  // Pops the menu up at the mouse position; the chosen Command entry's number, if any.
  virtual std::optional<int> PopupMenu(const std::vector<MenuEntry>& entries) = 0;
  virtual void ShowMessage(const std::string& title, const std::string& text,
                           MessageIcon icon) = 0;
  virtual std::unique_ptr<Dialog> CreateDialog(const DialogModel& model) = 0;

  // ---- pictures
  virtual DecodedPicture DecodePicture(const std::string& path) = 0;
  // The pixels of a decoded picture, once the program has read them: a backend may decode the
  // next picture into the same buffer, so that loading a folder's frames touches new memory
  // for the first frame only.
  virtual void GiveBackPixels(std::vector<std::uint32_t>&& pixels) { pixels = {}; }
  virtual std::shared_ptr<Picture> LoadBuiltinPicture(BuiltinPicture which) = 0;

  // ---- screen and system metrics
  virtual float ScreenWidth() = 0;   // twips, read afresh on every call
  virtual float ScreenHeight() = 0;  // twips
  virtual float TwipsPerPixelX() = 0;
  virtual float TwipsPerPixelY() = 0;
  virtual int GetSystemMetrics(int index) = 0;  // pixels
  // How many device pixels wide and high the backend draws each of the program's pixels (1 on
  // an ordinary screen, 2 or more on a high-DPI one). Frame limits count the drawn pixels.
  virtual int DrawingScale() { return 1; }

  // ---- files and folders (UTF-8 paths with the platform's separator)
  // The folder of the executable, without a trailing separator unless it is a root folder.
  virtual std::string ProgramFolder() = 0;
  // Full paths of the subfolders, hidden ones left out, in the folder order: their captions
  // (host/folder_caption.h) compared upper-cased (host/folder_order.h).
  virtual std::vector<std::string> ListSubfolders(const std::string& folder) = 0;
  // Names (without folder) of the files whose names end in one of the extensions of a
  // pattern list such as "*.ico;*.bmp;*.gif", without regard to case; hidden files left out;
  // ascending name order without regard to case. A missing folder gives an empty list.
  virtual std::vector<std::string> ListFiles(const std::string& folder,
                                             const std::string& patterns) = 0;

  // ---- clock for reseeding the random generator: a high-resolution, ever-increasing reading
  virtual std::uint64_t ClockTicks() = 0;
};

// The separator of the platform's paths.
#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

}  // namespace wisplet::platform
