// Reading the X server's state over plain xcb requests.
#include "e2e_probe.h"

#include <xcb/shape.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace wisplet::e2e {
namespace {

// Answers questions about windows over one X connection, mostly by sending a request and blocking
// on its reply, so a window that has vanished shows up as a null reply to be checked. The
// constructor opens the connection and keeps the first screen's root, from whose children the
// searches walk down to a client known by its WM_CLASS instance. Places are given in root
// coordinates, whatever frame lies in between. Own holds the replies, which xcb allocates with
// malloc, so that early returns free them.
template <typename T>
std::unique_ptr<T, decltype(&std::free)> Own(T* p) {
  return {p, &std::free};
}

// The cast to unsigned char matters: tolower is undefined for the negative values a plain char can
// hold.
std::string Lower(std::string s) {
  for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return s;
}

}  // namespace

Probe::Probe(const std::string& display) {
  c_ = xcb_connect(display.c_str(), nullptr);
  // xcb_connect hands back an error object instead of null when it fails, and that object still
  // has to be disconnected. The null left in c_ makes Ok false and the destructor do nothing; the
  // other methods need a live connection.
  if (xcb_connection_has_error(c_)) {
    xcb_disconnect(c_);
    c_ = nullptr;
    return;
  }
  // This is the first screen's root, even if the display string names another screen.
  root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
}

Probe::~Probe() {
  if (c_ != nullptr) xcb_disconnect(c_);
}

std::string Probe::Instance(xcb_window_t window) const {
  // The length counts 32-bit units, so 256 reads up to 1024 bytes. A window without the property
  // gives a value of length 0 and so an empty name.
  auto reply = Own(xcb_get_property_reply(
      c_, xcb_get_property(c_, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
  if (!reply) return {};
  const int length = xcb_get_property_value_length(reply.get());
  const std::string value(static_cast<const char*>(xcb_get_property_value(reply.get())),
                          static_cast<std::size_t>(std::max(0, length)));
  // WM_CLASS holds the instance name, a NUL, the class name.
  return Lower(value.substr(0, value.find('\0')));
}

bool Probe::IsProgramClass(xcb_window_t window) const {
  const std::string instance = Instance(window);
  return instance == "wisplet" || instance == "wisplet.exe";
}

// Depth first, testing the window itself before its children; depth 3 reaches three levels below
// the starting window. The instance must be given in lower case, since Instance lowers what it
// reads.
xcb_window_t Probe::FindClient(xcb_window_t window, int depth,
                               const std::string& instance) const {
  if (Instance(window) == instance) return window;
  if (depth == 0) return 0;
  auto tree = Own(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
  if (!tree) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
    if (const xcb_window_t client = FindClient(children[i], depth - 1, instance)) return client;
  return 0;
}

std::vector<xcb_window_t> Probe::Stacking() const {
  auto tree = Own(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
  if (!tree) return {};
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  // Copies the ids out, because the children array lies inside the reply, which is freed on
  // return.
  return {children, children + xcb_query_tree_children_length(tree.get())};
}

// Returns the root's child, not the client found in it, so the result can be looked up in
// Stacking. Only the first match under each child is tested; if that one is not viewable, the
// search goes on with the next child.
xcb_window_t Probe::TopLevelOf(const std::string& instance) const {
  for (const xcb_window_t top : Stacking()) {
    const xcb_window_t client = FindClient(top, 3, instance);
    if (client == 0) continue;
    auto a = Own(xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, client),
                                                 nullptr));
    if (a && a->map_state == XCB_MAP_STATE_VIEWABLE) return top;
  }
  return 0;
}

// Unlike TopLevelOf, this does not ask whether the client is mapped, so a hidden window's title
// can be the answer.
std::string Probe::TitleOf(const std::string& instance) const {
  for (const xcb_window_t top : Stacking()) {
    const xcb_window_t client = FindClient(top, 3, instance);
    if (client == 0) continue;
    // Any property type is accepted, as titles may be stored as STRING or as UTF8_STRING.
    auto name = Own(xcb_get_property_reply(
        c_,
        xcb_get_property(c_, 0, client, XCB_ATOM_WM_NAME, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
        nullptr));
    if (!name) return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(name.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(name.get())));
  }
  return {};
}

// The same walk as FindClient, but matching either of the program's names. It stops at the first
// match, so ProgramWindows lists at most one client for each child of the root.
xcb_window_t Probe::FindProgramClient(xcb_window_t window, int depth) const {
  if (IsProgramClass(window)) return window;
  if (depth == 0) return 0;
  auto tree = Own(xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr));
  if (!tree) return 0;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
    if (const xcb_window_t client = FindProgramClient(children[i], depth - 1)) return client;
  return 0;
}

std::vector<TopWindow> Probe::ProgramWindows() const {
  std::vector<TopWindow> found;
  auto tree = Own(xcb_query_tree_reply(c_, xcb_query_tree(c_, root_), nullptr));
  if (!tree) return found;
  const xcb_window_t* children = xcb_query_tree_children(tree.get());
  const int count = xcb_query_tree_children_length(tree.get());
  for (int i = 0; i < count; ++i) {
    // A window manager's frame (or a wrapper of Wine's) holds the client further down.
    const xcb_window_t client = FindProgramClient(children[i], 3);
    if (client == 0) continue;
    // Map state and override-redirect are read from the root's child, as a client inside a frame
    // does not show how the outer window is managed.
    auto attributes = Own(xcb_get_window_attributes_reply(
        c_, xcb_get_window_attributes(c_, children[i]), nullptr));
    const std::optional<Place> place = PlaceOf(client);
    const std::optional<Place> frame = PlaceOf(children[i]);
    // A window can go away between these requests; it is then left out instead of being listed
    // with half its data.
    if (!attributes || !place || !frame) continue;
    TopWindow t;
    t.id = client;
    t.x = place->x;
    t.y = place->y;
    t.width = place->width;
    t.height = place->height;
    t.mapped = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    // Without a frame the client is the root's child itself and its state is already known. With
    // one, both must be viewable.
    if (client != children[i]) {
      auto own = Own(xcb_get_window_attributes_reply(
          c_, xcb_get_window_attributes(c_, client), nullptr));
      t.mapped = t.mapped && own && own->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    t.overrideRedirect = attributes->override_redirect != 0;
    t.frame = *frame;
    found.push_back(t);
  }
  return found;
}

// Sends all the requests before reading a reply, so the wait is about one round trip and not three
// for each window. Result i belongs to windows[i]. A window that exists but is not viewable also
// gives nothing, where PlaceOf would still give its place.
std::vector<std::optional<Place>> Probe::Places(const std::vector<xcb_window_t>& windows) const {
  std::vector<xcb_get_geometry_cookie_t> geometry;
  std::vector<xcb_translate_coordinates_cookie_t> origin;
  std::vector<xcb_get_window_attributes_cookie_t> attributes;
  for (xcb_window_t w : windows) {
    geometry.push_back(xcb_get_geometry(c_, w));
    origin.push_back(xcb_translate_coordinates(c_, w, root_, 0, 0));
    attributes.push_back(xcb_get_window_attributes(c_, w));
  }
  std::vector<std::optional<Place>> places;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    auto g = Own(xcb_get_geometry_reply(c_, geometry[i], nullptr));
    auto o = Own(xcb_translate_coordinates_reply(c_, origin[i], nullptr));
    auto a = Own(xcb_get_window_attributes_reply(c_, attributes[i], nullptr));
    if (g && o && a && a->map_state == XCB_MAP_STATE_VIEWABLE)
      places.push_back(Place{o->dst_x, o->dst_y, g->width, g->height});
    else
      places.push_back(std::nullopt);
  }
  return places;
}

std::optional<Place> Probe::PlaceOf(xcb_window_t window) const {
  auto g = Own(xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr));
  // Geometry gives a position relative to the parent, so the origin is translated to the root:
  // without borders, a client at 4,24 in a frame at 100,50 stands at 104,74.
  auto o = Own(xcb_translate_coordinates_reply(
      c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr));
  if (!g || !o) return std::nullopt;
  return Place{o->dst_x, o->dst_y, g->width, g->height};
}

// A failed request gives an empty list, which a caller cannot tell from an empty shape.
std::vector<Rect> Probe::BoundingShape(xcb_window_t window) const {
  auto reply = Own(xcb_shape_get_rectangles_reply(
      c_, xcb_shape_get_rectangles(c_, window, XCB_SHAPE_SK_BOUNDING), nullptr));
  if (!reply) return {};
  const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(reply.get());
  std::vector<Rect> rects;
  for (int i = 0; i < xcb_shape_get_rectangles_rectangles_length(reply.get()); ++i)
    rects.push_back(Rect{r[i].x, r[i].y, r[i].width, r[i].height});
  return rects;
}

void Probe::Grab() const {
  xcb_grab_server(c_);
  // Waiting for any reply forces the grab out of xcb's buffer and proves that the server has
  // handled it. Until Ungrab, requests of other clients wait.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

void Probe::Ungrab() const {
  xcb_ungrab_server(c_);
  // Ungrabbing has no reply to wait for; without the flush the request could stay in the buffer
  // and the other clients stay blocked.
  xcb_flush(c_);
}

Screenshot Probe::Capture() const {
  Screenshot shot;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
  shot.width = screen->width_in_pixels;
  shot.height = screen->height_in_pixels;
  shot.pixels.assign(static_cast<std::size_t>(shot.width) * shot.height, 0);
  // In bands, so that no single reply outgrows the server's request limits.
  constexpr int kBand = 64;
  for (int top = 0; top < shot.height; top += kBand) {
    // The last band may be shorter: a height of 1080 gives 16 bands of 64 rows and one of 56.
    const int rows = std::min(kBand, shot.height - top);
    auto image = Own(xcb_get_image_reply(
        c_,
        xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, 0, static_cast<std::int16_t>(top),
                      static_cast<std::uint16_t>(shot.width), static_cast<std::uint16_t>(rows),
                      0xFFFFFFFFu),
        nullptr));
    // One failed band discards the whole picture; the result is then 0 by 0 and At must not be
    // called on it.
    if (!image) return {};
    const std::uint8_t* data = xcb_get_image_data(image.get());
    const int length = xcb_get_image_data_length(image.get());
    // Depth 24 travels as 32 bits a pixel, blue first on the little-endian servers we run.
    const int stride = length / rows;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < shot.width && x * 4 + 3 < stride; ++x) {
        // Bytes 33 22 11 (hex) become 0x112233; the fourth byte is ignored.
        const std::uint8_t* p = data + y * stride + x * 4;
        shot.pixels[static_cast<std::size_t>(top + y) * shot.width + x] =
            (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[1]} << 8) | p[0];
      }
  }
  return shot;
}

// An empty string means that nothing could be read, as when the window is not viewable or the area
// reaches outside it. Compare results only for the same width and height.
std::string Probe::WindowPixels(xcb_window_t window, int width, int height) const {
  auto image = Own(xcb_get_image_reply(
      c_,
      xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                    static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height),
                    0xFFFFFFFFu),
      nullptr));
  if (!image) return {};
  return std::string(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                     static_cast<std::size_t>(xcb_get_image_data_length(image.get())));
}

void Probe::PaintDesktop(std::uint32_t rgb) const {
  // As a wallpaper setter leaves it: a pixmap of the colour (a 24-bit TrueColor root takes it
  // as its pixel value) for the root's background, and published as _XROOTPMAP_ID, from where
  // a compositing manager paints the desktop.
  const xcb_pixmap_t pixmap = xcb_generate_id(c_);
  // One pixel is enough, since a background pixmap is tiled over the window.
  xcb_create_pixmap(c_, 24, pixmap, root_, 1, 1);
  const xcb_gcontext_t gc = xcb_generate_id(c_);
  xcb_create_gc(c_, gc, pixmap, XCB_GC_FOREGROUND, &rgb);
  const xcb_rectangle_t one{0, 0, 1, 1};
  xcb_poly_fill_rectangle(c_, pixmap, gc, 1, &one);
  // Only the graphics context is freed. The pixmap must stay, because the root property names it
  // for other clients, and by default it lasts as long as this connection.
  xcb_free_gc(c_, gc);
  xcb_change_window_attributes(c_, root_, XCB_CW_BACK_PIXMAP, &pixmap);
  static constexpr char kRootPixmap[] = "_XROOTPMAP_ID";
  auto atom = Own(xcb_intern_atom_reply(
      c_, xcb_intern_atom(c_, 0, sizeof kRootPixmap - 1, kRootPixmap), nullptr));
  if (atom)
    xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom->atom, XCB_ATOM_PIXMAP, 32, 1,
                        &pixmap);
  // A new background repaints nothing by itself. Width and height 0 stand for the rest of the
  // window, so this clears the whole root.
  xcb_clear_area(c_, 0, root_, 0, 0, 0, 0);
  // The round trip, as in Grab, makes sure that the server has handled the requests above before
  // the method returns.
  std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

std::optional<Place> Probe::WorkArea() const {
  const auto cardinals = [this](const char* name) {
    std::vector<std::uint32_t> values;
    // The 1 asks for an existing atom only, so looking for a property no window manager has set
    // does not create its name.
    auto atom = Own(xcb_intern_atom_reply(
        c_, xcb_intern_atom(c_, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    if (!atom || atom->atom == XCB_NONE) return values;
    auto reply = Own(xcb_get_property_reply(
        c_, xcb_get_property(c_, 0, root_, atom->atom, XCB_ATOM_CARDINAL, 0, 1024), nullptr));
    if (!reply || reply->format != 32) return values;
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    values.assign(data, data + xcb_get_property_value_length(reply.get()) / 4);
    return values;
  };
  const std::vector<std::uint32_t> areas = cardinals("_NET_WORKAREA");
  const std::vector<std::uint32_t> desktop = cardinals("_NET_CURRENT_DESKTOP");
  std::size_t i = desktop.empty() ? 0 : desktop[0];
  // Each desktop has four values. With eight values, desktop 1 uses 4 to 7; with only four, its
  // last index 7 is out of range and the first area is used. The size check below then covers
  // lists too short for even one area.
  if (4 * i + 3 >= areas.size()) i = 0;
  if (areas.size() < 4) return std::nullopt;
  return Place{static_cast<int>(areas[4 * i]), static_cast<int>(areas[4 * i + 1]),
               static_cast<int>(areas[4 * i + 2]), static_cast<int>(areas[4 * i + 3])};
}

// The child reported is the root's direct child, so a framed client appears as its frame. On
// failure x and y are left unwritten.
xcb_window_t Probe::WindowUnderPointer(int* x, int* y) const {
  auto reply = Own(xcb_query_pointer_reply(c_, xcb_query_pointer(c_, root_), nullptr));
  if (!reply) return 0;
  if (x != nullptr) *x = reply->root_x;
  if (y != nullptr) *y = reply->root_y;
  return reply->child;
}

}  // namespace wisplet::e2e
