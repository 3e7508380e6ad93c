// What the backend tests share besides their X server and window manager (the test support
// library's): a second connection that reads back what the server holds, running the backend's
// loop, and small file helpers.
#pragma once

#include <xcb/xcb.h>

#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/x11_platform.h"

namespace wisplet::x11test {

// A connection of the test's own, to look at the server's state.
class Probe {
 public:
  explicit Probe(const char* display = nullptr);
  ~Probe();
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  xcb_connection_t* Raw() const { return c_; }
  xcb_window_t Root() const { return root_; }
  xcb_atom_t Atom(const char* name) const;

  struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Geometry RootGeometry(xcb_window_t window) const;  // position relative to the root
  std::vector<xcb_rectangle_t> BoundingShape(xcb_window_t window) const;
  std::string Property(xcb_window_t window, const char* name) const;  // raw bytes
  std::vector<std::uint32_t> Cardinals(xcb_window_t window, const char* name) const;
  std::vector<xcb_window_t> Stacking() const;  // the root's children, bottom first
  bool Mapped(xcb_window_t window) const;
  // A drawable's pixels (a window, the root, a pixmap) as the server holds them, 32 bits each;
  // empty when it has none there.
  std::vector<std::uint32_t> Image(xcb_drawable_t drawable, int x, int y, int width,
                                   int height) const;
  // The screen's pixels in a rectangle (what a compositor painted, if one runs), 0x00RRGGBB.
  std::vector<std::uint32_t> ScreenPixels(int x, int y, int width, int height) const;
  // A top-level window of this connection, mapped.
  xcb_window_t CreateForeignWindow(int x, int y, int width, int height) const;

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t root_ = 0;
};

// Runs the backend's loop (and with it Qt's events) until done() holds or the time is up.
bool RunEventsUntil(platform::x11::X11Platform& platform, const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::milliseconds(5000));
// Runs the backend's loop for a while.
void RunEventsFor(platform::x11::X11Platform& platform, std::chrono::milliseconds time);
// Waits, without running any loop, until done() holds or the time is up.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit);
// Runs xdotool now and waits for it.
bool Xdotool(const QStringList& arguments);

// Things to do a little later, while the test sits in a modal loop (on the backend's timers);
// what has not happened when the object goes (at the end of its test) never happens.
class Later {
 public:
  explicit Later(platform::x11::X11Platform& platform);
  ~Later();
  Later(const Later&) = delete;
  Later& operator=(const Later&) = delete;
  void Run(int delayMs, std::function<void()> action);
  // Starts xdotool with these arguments.
  void Xdotool(int delayMs, const QStringList& arguments);
  // Closes the open menu, dialog or message box, so that a modal test that failed to drive it
  // still ends; fired reports whether that happened.
  void Watchdog(int delayMs, bool* fired);

 private:
  platform::x11::X11Platform& platform_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

// A fresh temporary folder, removed with the object.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const std::string& Path() const { return path_; }
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// ImageMagick's convert; false when it failed.
bool Convert(const QStringList& arguments);

}  // namespace wisplet::x11test
