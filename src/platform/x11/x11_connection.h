// The program's own X connection: the atoms, the pixel formats the program's windows and
// pictures take (the root visual's, or the 32-bit one with alpha where the server composites)
// and the marks every window of the program carries (WM_CLASS, _NET_WM_PID), shared by windows
// and pictures.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/x11_image_upload.h"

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
  // The program's own menu, dialog and message boxes.
  xcb_atom_t _NET_WM_NAME = 0, _NET_WM_ICON = 0, _NET_WM_STATE_MODAL = 0,
             _NET_WM_WINDOW_TYPE_POPUP_MENU = 0, WM_PROTOCOLS = 0, WM_DELETE_WINDOW = 0;
};

// A connection already opened to the display DISPLAY names (CheckDisplay's), and its screen:
// the backend goes on with it instead of opening another.
struct OpenedDisplay {
  xcb_connection_t* connection = nullptr;  // null: none yet
  int screenNumber = 0;
};

class Connection {
 public:
  // Opens the display DISPLAY names, or takes the one opened already; Ok() is false when it
  // cannot be opened.
  explicit Connection(OpenedDisplay opened = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Ok() const { return ok_; }
  xcb_connection_t* Raw() const { return c_; }
  xcb_screen_t* Screen() const { return screen_; }
  xcb_window_t Root() const { return screen_->root; }
  const Atoms& Atom() const { return atoms_; }
  bool HasShape() const { return hasShape_; }
  int ScreenNumber() const { return screenNumber_; }

  // The pixel format of a depth and visual: what pixels of that visual hold, and how image
  // rows of that depth are laid out.
  struct Format {
    std::uint8_t depth = 24;
    xcb_visualid_t visual = 0;
    int bitsPerPixel = 32;
    int scanlinePad = 32;
    std::uint32_t redMask = 0xff0000, greenMask = 0xff00, blueMask = 0xff;
    std::uint32_t alphaMask = 0;  // the bits of the depth no colour takes; 0 for the root's
  };
  // Whether the server has a 32-bit TrueColor visual with an alpha channel.
  bool HasArgbVisual() const { return argbFormat_.visual != 0; }
  // The program's windows and pictures take the 32-bit visual from now on (a compositor draws
  // the screen), or the root visual again. Only with HasArgbVisual().
  void UseArgb(bool on);
  bool Argb() const { return argb_; }
  // The format windows and pictures are made in now.
  const Format& Current() const { return argb_ ? argbFormat_ : rootFormat_; }
  const Format& RootFormat() const { return rootFormat_; }
  const Format& ArgbFormat() const { return argbFormat_; }
  // A colormap of the 32-bit visual, which windows of a visual other than their parent's need;
  // made when first asked for.
  xcb_colormap_t ArgbColormap() const;

  // The current visual's pixel value of a colour 0x00RRGGBB, opaque.
  std::uint32_t PixelOf(std::uint32_t rgb) const { return PixelOf(Current(), rgb); }
  static std::uint32_t PixelOf(const Format& format, std::uint32_t rgb);
  // A pixel value of the format back to 0x00RRGGBB; alpha, when the format has it, goes to
  // the top byte (0xAARRGGBB).
  static std::uint32_t ArgbOf(const Format& format, std::uint32_t pixel);
  // Image bytes for PutImage in the format's ZPixmap layout, rows padded as the server expects;
  // bytesPerRow receives the padded row length. rgb holds 0x00RRGGBB words; in a format with
  // alpha, a pixel of colour key is transparent (all bits 0) and every other one opaque.
  std::vector<std::uint8_t> EncodeRows(const Format& format, const std::uint32_t* rgb, int width,
                                       int firstRow, int rows, std::size_t& bytesPerRow,
                                       std::uint32_t key = 0) const;
  // The same written into out, which has room for rows x BytesPerRow(format, width) bytes;
  // in a 32-bit format out may be where the rows themselves are.
  void EncodeRowsInto(const Format& format, const std::uint32_t* rgb, int width, int firstRow,
                      int rows, std::uint32_t key, std::uint8_t* out) const;
  // The padded length of an image row of width pixels in the format's ZPixmap layout.
  static std::size_t BytesPerRow(const Format& format, int width);
  // Whether the format's ZPixmap rows hold 0x00RRGGBB words as they are.
  bool TakesRgbAsItIs(const Format& format) const;
  // The same in the root depth's format.
  std::vector<std::uint8_t> EncodeRows(const std::uint32_t* rgb, int width, int firstRow,
                                       int rows, std::size_t& bytesPerRow) const {
    return EncodeRows(rootFormat_, rgb, width, firstRow, rows, bytesPerRow);
  }
  // Pixels of a ZPixmap image in the format's layout, as ArgbOf gives them.
  void DecodeRows(const Format& format, const std::uint8_t* bytes, int width, int rows,
                  std::size_t bytesPerRow, std::uint32_t* out) const;
  int BitsPerPixel() const { return rootFormat_.bitsPerPixel; }
  // The largest request in bytes the server takes.
  std::size_t MaxRequestBytes() const { return maxRequestBytes_; }
  // Where pictures' pixels go to the server (shared memory where it can be had).
  ImageUpload& Upload() const;

  // WM_CLASS "wisplet", _NET_WM_PID and WM_CLIENT_MACHINE on a window of the program's.
  void MarkWindow(xcb_window_t window) const;
  // Adds states to the _NET_WM_STATE of a window that is not mapped yet.
  void AddNetWmStates(xcb_window_t window, const std::vector<xcb_atom_t>& states) const;
  // A round trip: every request sent before has been carried out when it returns.
  void Sync() const;
  // A 32-bit CARDINAL or ATOM list property; empty when it is missing.
  std::vector<std::uint32_t> ReadCardinals(xcb_window_t window, xcb_atom_t property,
                                           xcb_atom_t type) const;
  std::string ReadString(xcb_window_t window, xcb_atom_t property) const;
  // The root's RESOURCE_MANAGER (the desktop's X resources, Xft.dpi among them) as it was when
  // the connection opened: asked with the atoms, so that start-up waits for no round trip of
  // its own for it.
  const std::string& ResourcesAtOpen() const { return resources_; }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_screen_t* screen_ = nullptr;
  Atoms atoms_;
  std::string resources_;
  bool ok_ = false;
  bool hasShape_ = false;
  int screenNumber_ = 0;
  bool msbFirst_ = false;
  Format rootFormat_;
  Format argbFormat_;  // visual 0: the server has none
  bool argb_ = false;
  mutable xcb_colormap_t argbColormap_ = 0;
  std::size_t maxRequestBytes_ = 256 * 1024;
  mutable std::unique_ptr<ImageUpload> upload_;
};

}  // namespace wisplet::platform::x11
