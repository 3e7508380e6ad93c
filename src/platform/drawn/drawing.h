// What a Linux backend asks of the drawing module, in the program's own types only: no cairo
// or pango type crosses it, so that the module (and the libraries it draws with) can be a
// shared object of its own, loaded at the first menu, dialog or message box.
//
// The module gives one Library; a backend asks it for the Drawing at the desktop's DPI when
// it first needs one and keeps it (its fonts stay loaded for the next menu), then opens menus,
// dialogs, message boxes and title strips from it. Each is the drawn thing itself: its
// pictures, its state and the input a backend delivers, as the module's own classes describe.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/drawn/input.h"
#include "platform/monitors.h"
#include "platform/platform.h"

namespace wisplet::platform::drawing {

using drawn::Clock;
using drawn::Key;

// A picture to copy into a window or a buffer: rows of native-endian 32-bit 0xAARRGGBB
// premultiplied by alpha. It stays valid until its owner draws again or goes.
struct Picture {
  int width = 0, height = 0;
  int stride = 0;  // bytes from one row to the next
  const std::uint8_t* data = nullptr;

  int Width() const { return width; }
  int Height() const { return height; }
  std::uint32_t Pixel(int x, int y) const {
    if (data == nullptr || x < 0 || y < 0 || x >= width || y >= height) return 0;
    return reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride)[x];
  }
};

// One pane of an open menu: the menu itself or an open submenu.
struct Pane {
  int id = 0;
  ScreenRect place;  // device pixels on the screen
  Picture picture;
};

// The panes that came, changed and went since the last update, ids in the order they did.
struct PaneChanges {
  std::vector<int> opened;
  std::vector<int> redrawn;
  std::vector<int> closed;
};

// A popup menu while it is open (platform/drawn/menu.h tells how a backend drives it).
class Menu {
 public:
  static constexpr int kNoPane = 0;
  virtual ~Menu() = default;
  virtual std::vector<Pane> Panes() = 0;  // the menu first, then each open submenu
  virtual PaneChanges TakeUpdate() = 0;
  // Pointer events at (x, y) within the pane (kNoPane: outside every pane); buttons as
  // platform.h numbers them.
  virtual void Motion(int pane, int x, int y) = 0;
  virtual void Press(int pane, int button, int x, int y) = 0;
  virtual void Release(int pane, int button, int x, int y) = 0;
  virtual void Wheel(int pane, int notches) = 0;  // positive: towards the end of the list
  virtual void Leave(int pane) = 0;
  virtual void KeyPress(Key key) = 0;
  virtual void Timer() = 0;
  virtual std::optional<std::int64_t> TimerDue() const = 0;  // on the menu's clock
  virtual void Cancel() = 0;  // closes it choosing nothing
  virtual bool Closed() const = 0;
  virtual std::optional<int> Chosen() const = 0;
};

// A dialog window's inside: the version dialog or a message box (platform/drawn/dialog_view.h).
// Each event returns true when the picture changed.
class Dialog {
 public:
  virtual ~Dialog() = default;
  virtual int Width() const = 0;  // the client area, device pixels
  virtual int Height() const = 0;
  virtual Picture Draw() = 0;  // the picture as the dialog stands now
  virtual bool Motion(int x, int y) = 0;
  virtual bool Press(int button, int x, int y) = 0;
  virtual bool Release(int button, int x, int y) = 0;
  virtual bool KeyPress(Key key) = 0;
  virtual bool KeyRelease(Key key) = 0;
  virtual bool SetActive(bool active) = 0;
  virtual void CloseRequested() = 0;  // the title bar's close button
  virtual bool Closed() const = 0;
};

// A title strip with a close button, for window systems that leave decorations to the client
// (platform/drawn/title_strip.h).
class TitleStrip {
 public:
  enum class Action { None, Redraw, StartMove, Close };
  virtual ~TitleStrip() = default;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual Picture Draw() = 0;
  virtual Action Motion(int x, int y) = 0;
  virtual Action Press(int button, int x, int y) = 0;
  virtual Action Release(int button, int x, int y) = 0;
  virtual Action Leave() = 0;
  virtual Action SetActive(bool active) = 0;
};

// Everything drawn at one DPI.
class Drawing {
 public:
  virtual ~Drawing() = default;
  virtual double Dpi() const = 0;
  // The menu of `entries` opened at the pointer inside the work area (device pixels); the
  // clock times its delays and must outlive it.
  virtual std::unique_ptr<Menu> OpenMenu(const std::vector<MenuEntry>& entries, Clock& clock,
                                         const ScreenRect& workArea, int pointerX,
                                         int pointerY) = 0;
  virtual std::unique_ptr<Dialog> VersionDialog(const DialogModel& model) = 0;
  virtual std::unique_ptr<Dialog> MessageBox(const std::string& text, MessageIcon icon) = 0;
  virtual std::unique_ptr<TitleStrip> Strip(const std::string& title, int width) = 0;
};

class Library {
 public:
  virtual std::unique_ptr<Drawing> AtDpi(double dpi) const = 0;

 protected:
  ~Library() = default;  // the module's own, for the life of the process
};

// The shared object's one entry point, looked up by name: it answers the Library for this
// interface's version, and nullptr for any other (a module of another build).
inline constexpr int kInterfaceVersion = 1;
inline constexpr const char* kEntryPoint = "wisplet_drawing_library";
using EntryPoint = const Library* (*)(int interfaceVersion, const char* programVersion);

}  // namespace wisplet::platform::drawing
