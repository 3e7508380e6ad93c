// The compositor tests' helper program, run inside a compositor session as its user: a Wayland
// window to click on, pointer input given through the compositor, and the compositor's own
// screenshot. Each command is one function here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace wisplet::wayland_tool {

// A full-screen xdg-shell window of one colour (0xRRGGBB) that prints "press BUTTON X Y" on its
// standard output for every button pressed on it, until it is ended.
int RunWindow(std::uint32_t colour);

// A pointer device of the compositor's, as a mouse is: it stays for the session, since the
// clients lose their pointer when the seat's last one goes. Linux button codes (272 left,
// 273 right).
class Pointer {
 public:
  virtual ~Pointer() = default;
  virtual bool MoveTo(int x, int y) = 0;
  virtual bool Button(int button, bool pressed) = 0;
  // A key of the keyboard (Linux key codes); false where the device has no keyboard.
  virtual bool Key(int, bool) { return false; }
};
// wlroots' virtual pointer (sway) or KWin's fake input, whichever the compositor offers.
std::unique_ptr<Pointer> WaylandPointer(int screenWidth, int screenHeight);
// GNOME's remote desktop interface on the session bus.
std::unique_ptr<Pointer> GnomePointer(int screenWidth, int screenHeight);
// Serves the commands written to the named pipe, one a line: "move X Y", "click X Y BUTTON" and
// "key CODE" (pressed and released);
// answers each with a line "done" or "failed" on standard output.
int ServePointer(Pointer& pointer, const std::string& commands);

// The whole screen as a PNG file (KWin's: a PPM file where the name ends in .ppm), from KWin's
// or GNOME Shell's screenshot interface.
int RunKwinScreenshot(const std::string& file);
int RunGnomeScreenshot(const std::string& png);

}  // namespace wisplet::wayland_tool
