// Opening the program's own X connection and the small property helpers around it.
#include "platform/x11/x11_connection.h"

#include <unistd.h>
#include <xcb/bigreq.h>
#include <xcb/randr.h>
#include <xcb/shape.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>
#include <xcb/xinerama.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace wisplet::platform::x11 {
namespace {

// Opens the X connection, learns the server's pixel layouts and atoms on the way, and turns
// colours into the server's image bytes and back. The constructor fills the state the other
// methods share: c_, screen_, atoms_, both formats and the byte order. Check Ok() before using the
// rest, because a failed open can leave screen_ null and Root() reads through it. EncodeRowsInto
// builds pixel values with PixelOf, and DecodeRows undoes that with ArgbOf. The property helpers
// write without waiting, while each read waits for a round trip.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

// xcb hands out replies from malloc, so they go back through free. A failed request gives null,
// which the pointer holds without calling free.
template <typename T>
Reply<T> Own(T* p) {
  return Reply<T>(p, &std::free);
}

// The lowest set bit gives the shift: 0xff00 gives 8. An empty mask is caught first, since
// countr_zero would return 32 and shifting a 32-bit value by that is undefined.
int ShiftOf(std::uint32_t mask) { return mask == 0 ? 0 : std::countr_zero(mask); }
int BitsOf(std::uint32_t mask) { return std::popcount(mask); }

// Scales an 8-bit channel into a visual's mask.
std::uint32_t Channel(std::uint32_t value8, std::uint32_t mask) {
  const int bits = BitsOf(mask);
  if (bits == 0) return 0;
  // Narrow channels drop low bits and wide ones gain zeros. With mask 0xf800 (5 bits), 0xff
  // becomes 31 and lands as 0xf800; with 10 bits, 0xff becomes 0x3fc.
  const std::uint32_t v = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
  return (v << ShiftOf(mask)) & mask;
}

}  // namespace

// Takes ownership of a connection passed in, which the destructor closes even when an early return
// below leaves ok_ false.
Connection::Connection(OpenedDisplay opened) {
  c_ = opened.connection;
  screenNumber_ = opened.screenNumber;
  if (c_ == nullptr) c_ = xcb_connect(nullptr, &screenNumber_);
  if (c_ == nullptr || xcb_connection_has_error(c_)) return;
  // The extensions the backend asks about, and the request size, go out in one batch with the
  // atoms below instead of a round trip each when first needed. BIG-REQUESTS is asked with the
  // others: the request size waits for its answer, which then comes with theirs.
  for (xcb_extension_t* extension : {&xcb_big_requests_id, &xcb_shape_id, &xcb_randr_id,
                                     &xcb_xinerama_id, &xcb_xfixes_id, &xcb_shm_id})
    xcb_prefetch_extension_data(c_, extension);
  xcb_prefetch_maximum_request_length(c_);
  const xcb_setup_t* setup = xcb_get_setup(c_);
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
  for (int i = 0; i < screenNumber_ && it.rem > 0; ++i) xcb_screen_next(&it);
  // Nothing is left to iterate when the screen number lies past the server's last screen; the
  // connection then stays not Ok().
  if (it.rem == 0) return;
  screen_ = it.data;
  msbFirst_ = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;

  // Matches by depth, so a format's depth must be set before the call. If the server lists no such
  // depth, the defaults of 32 bits per pixel and 32 bits of padding stay.
  const auto layOut = [setup](Format& format) {
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0;
         xcb_format_next(&f)) {
      if (f.data->depth == format.depth) {
        format.bitsPerPixel = f.data->bits_per_pixel;
        format.scanlinePad = f.data->scanline_pad;
      }
    }
  };
  rootFormat_.depth = screen_->root_depth;
  rootFormat_.visual = screen_->root_visual;
  layOut(rootFormat_);
  // The screen names its root visual only by id; the colour masks stand in the depth lists, so
  // these are walked to the end for both formats.
  for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen_); d.rem > 0;
       xcb_depth_next(&d)) {
    for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem > 0;
         xcb_visualtype_next(&v)) {
      const xcb_visualtype_t& visual = *v.data;
      if (visual.visual_id == screen_->root_visual) {
        rootFormat_.redMask = visual.red_mask;
        rootFormat_.greenMask = visual.green_mask;
        rootFormat_.blueMask = visual.blue_mask;
      }
      // The visual compositors take as one with alpha: 32 bits, 8 of them for each colour and
      // the 8 left over for alpha. The first found is the one their own windows use.
      const std::uint32_t colours = visual.red_mask | visual.green_mask | visual.blue_mask;
      if (argbFormat_.visual == 0 && d.data->depth == 32 &&
          visual._class == XCB_VISUAL_CLASS_TRUE_COLOR && BitsOf(visual.red_mask) == 8 &&
          BitsOf(visual.green_mask) == 8 && BitsOf(visual.blue_mask) == 8 &&
          BitsOf(colours) == 24) {
        argbFormat_.depth = 32;
        argbFormat_.visual = visual.visual_id;
        argbFormat_.redMask = visual.red_mask;
        argbFormat_.greenMask = visual.green_mask;
        argbFormat_.blueMask = visual.blue_mask;
        // With colour masks that cover 0xffffff together, this leaves 0xff000000.
        argbFormat_.alphaMask = ~colours;
      }
    }
  }
  if (argbFormat_.visual != 0) layOut(argbFormat_);
  // The server counts request length in units of 4 bytes: 65535 units are 262140 bytes. Upload()
  // passes this limit on, so it must be set before the first upload.
  maxRequestBytes_ = std::size_t{xcb_get_maximum_request_length(c_)} * 4;

  // Intern every atom with one batch of requests, then collect the replies.
  struct Named {
    // Ties a name to the field its atom goes into, so that a new atom needs a field in Atoms and
    // one row here.
    const char* name;
    xcb_atom_t* atom;
  };
  const Named names[] = {
      {"WM_CLASS", &atoms_.WM_CLASS},
      {"WM_CLIENT_MACHINE", &atoms_.WM_CLIENT_MACHINE},
      {"WM_NAME", &atoms_.WM_NAME},
      {"UTF8_STRING", &atoms_.UTF8_STRING},
      {"_NET_WM_PID", &atoms_._NET_WM_PID},
      {"_NET_WM_STATE", &atoms_._NET_WM_STATE},
      {"_NET_WM_STATE_SKIP_TASKBAR", &atoms_._NET_WM_STATE_SKIP_TASKBAR},
      {"_NET_WM_STATE_SKIP_PAGER", &atoms_._NET_WM_STATE_SKIP_PAGER},
      {"_NET_WM_STATE_ABOVE", &atoms_._NET_WM_STATE_ABOVE},
      {"_NET_WORKAREA", &atoms_._NET_WORKAREA},
      {"_NET_CURRENT_DESKTOP", &atoms_._NET_CURRENT_DESKTOP},
      {"_NET_FRAME_EXTENTS", &atoms_._NET_FRAME_EXTENTS},
      {"_NET_REQUEST_FRAME_EXTENTS", &atoms_._NET_REQUEST_FRAME_EXTENTS},
      {"_NET_SUPPORTED", &atoms_._NET_SUPPORTED},
      {"_NET_SUPPORTING_WM_CHECK", &atoms_._NET_SUPPORTING_WM_CHECK},
      {"_NET_WM_WINDOW_TYPE", &atoms_._NET_WM_WINDOW_TYPE},
      {"_NET_WM_WINDOW_TYPE_DIALOG", &atoms_._NET_WM_WINDOW_TYPE_DIALOG},
      {"RESOURCE_MANAGER", &atoms_.RESOURCE_MANAGER},
      {"_NET_CLIENT_LIST", &atoms_._NET_CLIENT_LIST},
      {"_NET_CLIENT_LIST_STACKING", &atoms_._NET_CLIENT_LIST_STACKING},
      {"_NET_WM_WINDOW_TYPE_DOCK", &atoms_._NET_WM_WINDOW_TYPE_DOCK},
      {"_NET_WM_STRUT", &atoms_._NET_WM_STRUT},
      {"_NET_WM_STRUT_PARTIAL", &atoms_._NET_WM_STRUT_PARTIAL},
      {"_NET_ACTIVE_WINDOW", &atoms_._NET_ACTIVE_WINDOW},
      {"_NET_WM_STATE_FULLSCREEN", &atoms_._NET_WM_STATE_FULLSCREEN},
      {"WM_STATE", &atoms_.WM_STATE},
      {"_NET_WM_NAME", &atoms_._NET_WM_NAME},
      {"_NET_WM_ICON", &atoms_._NET_WM_ICON},
      {"_NET_WM_STATE_MODAL", &atoms_._NET_WM_STATE_MODAL},
      {"_NET_WM_WINDOW_TYPE_POPUP_MENU", &atoms_._NET_WM_WINDOW_TYPE_POPUP_MENU},
      {"WM_PROTOCOLS", &atoms_.WM_PROTOCOLS},
      {"WM_DELETE_WINDOW", &atoms_.WM_DELETE_WINDOW},
  };
  // Kept in the order of names: the reply to cookie i belongs to names[i].
  std::vector<xcb_intern_atom_cookie_t> cookies;
  for (const Named& n : names)
    cookies.push_back(xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(n.name)),
                                      n.name));
  // RESOURCE_MANAGER is one of the atoms every server knows by number.
  const xcb_get_property_cookie_t resources = xcb_get_property(
      c_, 0, screen_->root, XCB_ATOM_RESOURCE_MANAGER, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20);
  for (std::size_t i = 0; i < cookies.size(); ++i) {
    auto reply = Own(xcb_intern_atom_reply(c_, cookies[i], nullptr));
    // An atom whose request failed keeps the value 0, which is no atom.
    if (reply) *names[i].atom = reply->atom;
  }
  // A missing property comes back with format 0 and leaves resources_ empty. In format 8 the
  // value's length is a count of bytes.
  if (auto reply = Own(xcb_get_property_reply(c_, resources, nullptr)); reply && reply->format == 8)
    resources_.assign(static_cast<const char*>(xcb_get_property_value(reply.get())),
                      static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));

  // This reply belongs to xcb's own cache and must not be freed, so it is not wrapped in Own.
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c_, &xcb_shape_id);
  hasShape_ = shape != nullptr && shape->present;
  // Tested last, so that a connection lost during any of the waits above counts as not opened.
  ok_ = !xcb_connection_has_error(c_);
}

Connection::~Connection() {
  upload_.reset();  // it sends its last requests on the connection
  if (c_ != nullptr) xcb_disconnect(c_);
}

// Made on first use, hence mutable behind a const method. The reference stays good until the
// Connection is destroyed.
ImageUpload& Connection::Upload() const {
  if (!upload_) upload_ = std::make_unique<ImageUpload>(c_, maxRequestBytes_);
  return *upload_;
}

// Without a 32-bit visual a request for it quietly leaves the root format current. Only the answer
// of Current() changes here; nothing already made is converted.
void Connection::UseArgb(bool on) { argb_ = on && HasArgbVisual(); }

xcb_colormap_t Connection::ArgbColormap() const {
  // Without the visual the result is 0. The colormap is never freed here, as the server drops it
  // when the connection closes.
  if (argbColormap_ == 0 && HasArgbVisual()) {
    argbColormap_ = xcb_generate_id(c_);
    xcb_create_colormap(c_, XCB_COLORMAP_ALLOC_NONE, argbColormap_, Root(), argbFormat_.visual);
  }
  return argbColormap_;
}

// With 5, 6 and 5 bit masks, 0xff8000 gives 0xf800 for red, 0x400 for green and 0 for blue, so
// 0xfc00. Setting the whole alpha mask makes the pixel opaque.
std::uint32_t Connection::PixelOf(const Format& format, std::uint32_t rgb) {
  return Channel((rgb >> 16) & 0xff, format.redMask) | Channel((rgb >> 8) & 0xff, format.greenMask) |
         Channel(rgb & 0xff, format.blueMask) | format.alphaMask;
}

std::uint32_t Connection::ArgbOf(const Format& format, std::uint32_t pixel) {
  const auto channel = [pixel](std::uint32_t mask) -> std::uint32_t {
    const int bits = BitsOf(mask);
    // Also keeps the division below from dividing by zero, as (1 << 0) - 1 is 0.
    if (bits == 0) return 0;
    const std::uint32_t v = (pixel & mask) >> ShiftOf(mask);
    if (bits >= 8) return v >> (bits - 8);
    // Fewer bits than 8: scaled so that the brightest value is 255.
    return v * 255 / ((1u << bits) - 1);
  };
  const std::uint32_t alpha = format.alphaMask == 0 ? 0 : channel(format.alphaMask) << 24;
  return alpha | channel(format.redMask) << 16 | channel(format.greenMask) << 8 |
         channel(format.blueMask);
}

// Rounds up to a whole number of pad units: 3 pixels of 24 bits are 9 bytes, and 32-bit padding
// makes them 12. A negative width counts as 0.
std::size_t Connection::BytesPerRow(const Format& format, int width) {
  const int bytesPerPixel = std::max(1, format.bitsPerPixel / 8);
  const std::size_t padBytes = static_cast<std::size_t>(std::max(8, format.scanlinePad) / 8);
  return (static_cast<std::size_t>(std::max(width, 0)) * bytesPerPixel + padBytes - 1) /
         padBytes * padBytes;
}

// A format with alpha is ruled out even when its colours match, because its top byte must be
// filled in for each pixel.
bool Connection::TakesRgbAsItIs(const Format& format) const {
  return format.bitsPerPixel == 32 && !msbFirst_ && format.redMask == 0xff0000 &&
         format.greenMask == 0xff00 && format.blueMask == 0xff && format.alphaMask == 0 &&
         std::endian::native == std::endian::little;
}

std::vector<std::uint8_t> Connection::EncodeRows(const Format& format, const std::uint32_t* rgb,
                                                 int width, int firstRow, int rows,
                                                 std::size_t& bytesPerRow,
                                                 std::uint32_t key) const {
  bytesPerRow = BytesPerRow(format, width);
  std::vector<std::uint8_t> out(bytesPerRow * static_cast<std::size_t>(std::max(rows, 0)));
  // Rows are counted from firstRow in rgb, but the result starts with the first row encoded.
  if (rows > 0) EncodeRowsInto(format, rgb, width, firstRow, rows, key, out.data());
  return out;
}

void Connection::EncodeRowsInto(const Format& format, const std::uint32_t* rgb, int width,
                                int firstRow, int rows, std::uint32_t key,
                                std::uint8_t* out) const {
  const int bytesPerPixel = std::max(1, format.bitsPerPixel / 8);
  const std::size_t bytesPerRow = BytesPerRow(format, width);
  // Whole words can be written only when server and machine are both little-endian and the masks
  // sit where 0x00RRGGBB has them; otherwise the bytes are placed one by one below.
  const bool plain = format.bitsPerPixel == 32 && !msbFirst_ && format.redMask == 0xff0000 &&
                     format.greenMask == 0xff00 && format.blueMask == 0xff &&
                     std::endian::native == std::endian::little;
  const bool alpha = format.alphaMask != 0;
  for (int y = 0; y < rows; ++y) {
    // Source rows are packed, width words each, while rows in out are bytesPerRow apart. With
    // firstRow 10, the first pass reads from word 10 * width and writes at out itself.
    const std::uint32_t* src = rgb + static_cast<std::size_t>(firstRow + y) * width;
    std::uint8_t* dst = out + bytesPerRow * y;
    // The padding at a row's end goes out as zeros, not as what the memory held.
    std::memset(dst + static_cast<std::size_t>(width) * bytesPerPixel, 0,
                bytesPerRow - static_cast<std::size_t>(width) * bytesPerPixel);
    if (plain && !alpha) {
      // Encoded where they stand (rows scaled into the upload's own room) they are done.
      if (static_cast<const void*>(dst) != static_cast<const void*>(src))
        std::memcpy(dst, src, static_cast<std::size_t>(width) * 4);
      continue;
    }
    if (plain) {
      // Premultiplied: the pixels cut away are 0 in every channel, the rest opaque.
      auto* words = reinterpret_cast<std::uint32_t*>(dst);
      // The whole source word is compared with key, before its top byte is masked off, so the two
      // must agree in that byte too.
      for (int x = 0; x < width; ++x)
        words[x] = src[x] == key ? 0 : (src[x] & 0xFFFFFF) | format.alphaMask;
      continue;
    }
    for (int x = 0; x < width; ++x) {
      // The source word is read in full before its bytes are written, so encoding in place works
      // in a 32-bit format.
      const std::uint32_t p = alpha && src[x] == key ? 0 : PixelOf(format, src[x]);
      for (int b = 0; b < bytesPerPixel; ++b) {
        // For a 24-bit pixel 0x123456 the shifts are 16, 8, 0 on a server with the high byte first
        // (12 34 56), and 0, 8, 16 otherwise (56 34 12).
        const int shift = msbFirst_ ? 8 * (bytesPerPixel - 1 - b) : 8 * b;
        dst[x * bytesPerPixel + b] = static_cast<std::uint8_t>(p >> shift);
      }
    }
  }
}

// Steps over each row's padding by bytesPerRow and writes out without gaps, so out needs room for
// width * rows words. Assembling by shifts makes the result independent of the machine's byte
// order.
void Connection::DecodeRows(const Format& format, const std::uint8_t* bytes, int width, int rows,
                            std::size_t bytesPerRow, std::uint32_t* out) const {
  const int bytesPerPixel = std::max(1, format.bitsPerPixel / 8);
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* src = bytes + bytesPerRow * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      std::uint32_t p = 0;
      for (int b = 0; b < bytesPerPixel; ++b) {
        const int shift = msbFirst_ ? 8 * (bytesPerPixel - 1 - b) : 8 * b;
        p |= static_cast<std::uint32_t>(src[x * bytesPerPixel + b]) << shift;
      }
      *out++ = ArgbOf(format, p);
    }
  }
}

void Connection::MarkWindow(xcb_window_t window) const {
  static constexpr char kClass[] = "wisplet\0wisplet";  // instance and class, both "wisplet"
  // sizeof counts the final zero byte too, 16 in all: WM_CLASS is two strings, each ended by a
  // zero.
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atoms_.WM_CLASS, XCB_ATOM_STRING, 8,
                      sizeof kClass, kClass);
  const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
  xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atoms_._NET_WM_PID,
                      XCB_ATOM_CARDINAL, 32, 1, &pid);
  // _NET_WM_PID only means something together with the machine it belongs to.
  char host[256] = {};
  // One byte less than the array is offered, so a host name cut short still ends in a zero. If the
  // call fails, the property is left unset.
  if (gethostname(host, sizeof host - 1) == 0)
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, window, atoms_.WM_CLIENT_MACHINE,
                        XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(std::strlen(host)), host);
}

void Connection::AddNetWmStates(xcb_window_t window,
                                const std::vector<xcb_atom_t>& states) const {
  // Appending keeps states from earlier calls, but nothing filters out duplicates. Once a window
  // is mapped, its state is the window manager's to change, on request by client message.
  xcb_change_property(c_, XCB_PROP_MODE_APPEND, window, atoms_._NET_WM_STATE, XCB_ATOM_ATOM, 32,
                      static_cast<std::uint32_t>(states.size()), states.data());
}

void Connection::Sync() const {
  // The server handles one client's requests in order, so any request with a reply would do; this
  // one is small, and its answer is thrown away.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

// Asks for 4096 units of 4 bytes, so a longer list is cut to its first 4096 values.
std::vector<std::uint32_t> Connection::ReadCardinals(xcb_window_t window, xcb_atom_t property,
                                                     xcb_atom_t type) const {
  std::vector<std::uint32_t> values;
  auto reply = Own(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, property, type, 0, 4096), nullptr));
  // A missing property, one of another type and a window already gone all end here, so callers
  // cannot tell them from an empty list.
  if (!reply || reply->format != 32 || reply->type != type) return values;
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
  return values;
}

// Takes any type with 8-bit items and returns the bytes unconverted, zeros inside included; the
// encoding is left to the caller. The limit is 1 << 20 units of 4 bytes, or 4 MiB.
std::string Connection::ReadString(xcb_window_t window, xcb_atom_t property) const {
  auto reply = Own(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20),
      nullptr));
  if (!reply || reply->format != 8) return {};
  const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  return std::string(data, static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

}  // namespace wisplet::platform::x11
