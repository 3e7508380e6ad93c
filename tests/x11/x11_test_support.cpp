// The probe connection, the loops the tests run and the helpers.
#include "x11_test_support.h"

#include <xcb/shape.h>

#include <QElapsedTimer>
#include <QProcess>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "platform/drawn/drawing_library.h"
#include "platform/drawn/drawing_loader.h"

namespace wisplet::x11test {
namespace {

// The tests link the drawing module in, and look inside what it draws; the program's own
// loading of it is the end-to-end tests' (and the loader's tests').
[[maybe_unused]] const bool kDrawingLinkedIn =
    (platform::drawing::Provide(&platform::drawn::Library()), true);

// XCB hands replies over as malloc'd blocks the caller must free, so each query below wraps its
// reply here. A failed request gives null, which unique_ptr never passes to free.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

}  // namespace

// A null display makes XCB read DISPLAY, so the variable must be set before a Probe is built that
// way. The root is that of the first screen.
Probe::Probe(const char* display) {
  c_ = xcb_connect(display, nullptr);
  root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

// Disconnecting also makes the server destroy the windows this connection created, so those from
// CreateForeignWindow last no longer than the Probe.
Probe::~Probe() { xcb_disconnect(c_); }

// The 0 passed as only_if_exists makes the server create an unknown atom, so a result of 0 means
// that the request failed, not that the name is new.
xcb_atom_t Probe::Atom(const char* name) const {
  auto reply = Own(xcb_intern_atom_reply(
      c_, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
  return reply ? reply->atom : 0;
}

Probe::Geometry Probe::RootGeometry(xcb_window_t window) const {
  Geometry g;
  auto geometry = Own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  // The geometry reply places a window relative to its parent, which may be a window manager's
  // frame. Translating the window's own origin gives root coordinates: at (4, 24) inside a
  // borderless frame at (100, 50) it yields (104, 74).
  auto place = Own(xcb_translate_coordinates_reply(
      c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr));
  if (!geometry || !place) return g;
  g.x = place->dst_x;
  g.y = place->dst_y;
  g.width = geometry->width;
  g.height = geometry->height;
  return g;
}

std::vector<xcb_rectangle_t> Probe::BoundingShape(xcb_window_t window) const {
  auto reply = Own(xcb_shape_get_rectangles_reply(
      c_, xcb_shape_get_rectangles(c_, window, XCB_SHAPE_SK_BOUNDING), nullptr));
  if (!reply) return {};
  const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
  return {r, r + xcb_shape_get_rectangles_rectangles_length(reply.get())};
}

// The length of 4096 counts 32-bit units, so at most 16384 bytes come back and a longer value is
// cut there. A property that is not set reads as an empty string.
std::string Probe::Property(xcb_window_t window, const char* name) const {
  auto reply = Own(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr));
  if (!reply) return {};
  const auto* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const int bytes = xcb_get_property_value_length(reply.get());
  return std::string(data, static_cast<std::size_t>(std::max(0, bytes)));
}

std::vector<std::uint32_t> Probe::Cardinals(xcb_window_t window, const char* name) const {
  auto reply = Own(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, Atom(name), XCB_GET_PROPERTY_TYPE_ANY, 0, 4096),
      nullptr));
  // A property that is not set has format 0, so it ends here too. The value length is in bytes,
  // hence the division below: 8 bytes make 2 values.
  if (!reply || reply->format != 32) return {};
  const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
  return {data, data + xcb_get_property_value_length(reply.get()) / 4};
}

std::vector<xcb_window_t> Probe::Stacking() const {
  auto reply = Own(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
  if (!reply) return {};
  const xcb_window_t* w = xcb_query_tree_children(reply.get());
  return {w, w + xcb_query_tree_children_length(reply.get())};
}

bool Probe::Mapped(xcb_window_t window) const {
  auto reply = Own(xcb_get_window_attributes_reply(
      c_, xcb_get_window_attributes(c_, window), nullptr));
  // Viewable is stricter than mapped: a mapped window inside an unmapped parent gives false.
  return reply && reply->map_state == XCB_MAP_STATE_VIEWABLE;
}

std::vector<std::uint32_t> Probe::Image(xcb_drawable_t drawable, int x, int y, int width,
                                        int height) const {
  auto reply = Own(xcb_get_image_reply(
      c_,
      xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), ~0u),
      nullptr));
  // The copy below reads four bytes per pixel, so a 10 by 10 rectangle needs 400 bytes. A
  // shallower drawable, such as a 1-bit pixmap, sends fewer and gives an empty result.
  if (!reply || xcb_get_image_data_length(reply.get()) < width * height * 4) return {};
  const auto* data = reinterpret_cast<const std::uint32_t*>(xcb_get_image_data(reply.get()));
  return {data, data + width * height};
}

std::vector<std::uint32_t> Probe::ScreenPixels(int x, int y, int width, int height) const {
  std::vector<std::uint32_t> pixels = Image(root_, x, y, width, height);
  // Clears the byte above the colour so pixels compare equal to plain RGB values: 0xFF336699
  // becomes 0x336699.
  for (std::uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

xcb_window_t Probe::CreateForeignWindow(int x, int y, int width, int height) const {
  const xcb_window_t w = xcb_generate_id(c_);
  const std::uint32_t values[] = {0x000000};
  xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, root_, static_cast<std::int16_t>(x),
                    static_cast<std::int16_t>(y), static_cast<std::uint16_t>(width),
                    static_cast<std::uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                    XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, values);
  xcb_map_window(c_, w);
  // The focus itself is not wanted. Waiting for any reply flushes the requests and shows that the
  // server has handled the create and map before the id is returned.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  return w;
}

bool RunEventsUntil(platform::x11::X11Platform& platform, const std::function<bool()>& done,
                    std::chrono::milliseconds limit) {
  QElapsedTimer waited;
  waited.start();
  // The condition is tested before the clock, so one that already holds succeeds without a pass.
  // The limit is only checked between passes, so a slow pass can overrun it.
  while (!done()) {
    if (waited.elapsed() > limit.count()) return false;
    platform.Pass(10);
  }
  return true;
}

void RunEventsFor(platform::x11::X11Platform& platform, std::chrono::milliseconds time) {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < time.count()) platform.Pass(10);
}

// The backend handles nothing during this wait, so it suits conditions that the server or another
// process brings about.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > limit.count()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

bool Xdotool(const QStringList& arguments) {
  // A program that cannot start or that crashes gives a negative code, so both count as failure.
  return QProcess::execute("xdotool", arguments) == 0;
}

Later::Later(platform::x11::X11Platform& platform) : platform_(platform) {}
// Pending timers are not cancelled. Each holds its own share of the flag, which therefore outlives
// this object and tells them to do nothing.
Later::~Later() { *alive_ = false; }

void Later::Run(int delayMs, std::function<void()> action) {
  platform_.RunLater(delayMs, [alive = alive_, action = std::move(action)] {
    if (*alive) action();
  });
}

void Later::Xdotool(int delayMs, const QStringList& arguments) {
  // Detached, because waiting for xdotool here would block the loop that has to handle the input
  // it sends.
  Run(delayMs, [arguments] { QProcess::startDetached("xdotool", arguments); });
}

void Later::Watchdog(int delayMs, bool* fired) {
  // Using this in the action relies on Run testing the flag first. The fired pointer must stay
  // valid as long as this object, and the caller sets it to false beforehand, since it is only
  // ever set to true.
  Run(delayMs, [this, fired] {
    if (platform_.OpenMenu() == nullptr && platform_.OpenDialogWindow() == 0) return;
    *fired = true;
    platform_.CloseModal();
  });
}

TempFolder::TempFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "wisplet-x11-XXXXXX").string();
  // mkdtemp writes the final name over the X characters in place, so it needs a writable string.
  // On failure the path stays empty and the destructor removes nothing.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // The overload with an error code keeps a failed removal from throwing out of the destructor.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
  const std::string path = File(name);
  // An existing file of this name is overwritten. The stream closes as the function returns, so
  // the bytes are flushed before the caller passes the path on.
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path;
}

bool Convert(const QStringList& arguments) {
  return QProcess::execute("convert", arguments) == 0;
}

}  // namespace wisplet::x11test
