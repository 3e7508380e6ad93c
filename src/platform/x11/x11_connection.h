// The program's own X connection: the atoms, the screen's pixel format and the marks every
// window of the program carries (WM_CLASS, _NET_WM_PID), shared by windows and pictures.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace wisplet::platform::x11 {

// The atoms the backend names; interned once when the connection opens.
struct Atoms {
  xcb_atom_t WM_CLASS = 0, WM_CLIENT_MACHINE = 0, WM_NAME = 0, UTF8_STRING = 0;
  xcb_atom_t _NET_WM_PID = 0, _NET_WM_STATE = 0, _NET_WM_STATE_SKIP_TASKBAR = 0,
             _NET_WM_STATE_SKIP_PAGER = 0, _NET_WM_STATE_ABOVE = 0, _NET_WORKAREA = 0,
             _NET_CURRENT_DESKTOP = 0, _NET_FRAME_EXTENTS = 0, _NET_REQUEST_FRAME_EXTENTS = 0,
             _NET_SUPPORTED = 0, _NET_SUPPORTING_WM_CHECK = 0, _NET_WM_WINDOW_TYPE = 0,
             _NET_WM_WINDOW_TYPE_DIALOG = 0, RESOURCE_MANAGER = 0;
  // The desktop around the program: panels, the active window, the stacking of clients.
  xcb_atom_t _NET_CLIENT_LIST = 0, _NET_CLIENT_LIST_STACKING = 0, _NET_WM_WINDOW_TYPE_DOCK = 0,
             _NET_WM_STRUT = 0, _NET_WM_STRUT_PARTIAL = 0, _NET_ACTIVE_WINDOW = 0,
             _NET_WM_STATE_FULLSCREEN = 0, WM_STATE = 0;
};

class Connection {
 public:
  // Opens the display Qt uses (DISPLAY); Ok() is false when it cannot be opened.
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Ok() const { return ok_; }
  xcb_connection_t* Raw() const { return c_; }
  xcb_screen_t* Screen() const { return screen_; }
  xcb_window_t Root() const { return screen_->root; }
  const Atoms& Atom() const { return atoms_; }
  bool HasShape() const { return hasShape_; }

  // The visual's pixel value of a colour 0x00RRGGBB.
  std::uint32_t PixelOf(std::uint32_t rgb) const;
  // Image bytes for PutImage in the root depth's ZPixmap format, rows padded as the server
  // expects; bytesPerRow receives the padded row length.
  std::vector<std::uint8_t> EncodeRows(const std::uint32_t* rgb, int width, int firstRow,
                                       int rows, std::size_t& bytesPerRow) const;
  int BitsPerPixel() const { return bitsPerPixel_; }
  // The largest request in bytes the server takes.
  std::size_t MaxRequestBytes() const { return maxRequestBytes_; }

  // WM_CLASS "wisplet", _NET_WM_PID and WM_CLIENT_MACHINE on a window (ours or Qt's).
  void MarkWindow(xcb_window_t window) const;
  // Adds states to the _NET_WM_STATE of a window that is not mapped yet.
  void AddNetWmStates(xcb_window_t window, const std::vector<xcb_atom_t>& states) const;
  // A round trip: every request sent before has been carried out when it returns.
  void Sync() const;
  // A 32-bit CARDINAL or ATOM list property; empty when it is missing.
  std::vector<std::uint32_t> ReadCardinals(xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type) const;
  std::string ReadString(xcb_window_t window, xcb_atom_t property) const;

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  Atoms atoms_;
  bool ok_ = false;
  bool hasShape_ = false;
  int bitsPerPixel_ = 32;
  int scanlinePad_ = 32;
  bool msbFirst_ = false;
  std::uint32_t redMask_ = 0xff0000, greenMask_ = 0xff00, blueMask_ = 0xff;
  std::size_t maxRequestBytes_ = 256 * 1024;
};

}  // namespace wisplet::platform::x11
