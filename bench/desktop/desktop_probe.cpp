// What the desktop benchmark reads back from the X server: how long a program takes to show its
// first character, and which shapes a program's character windows take.
//
//   wisplet_desktop_probe startup [--class NAME] [--handle-side N] [--timeout-ms N] [--clock]
//                                 -- PROGRAM [ARGS...]
//       Launches PROGRAM and prints the milliseconds from launch until its first character
//       window is shown: mapped, of class NAME ("wisplet"), not the handle (a window of at most
//       N x N pixels, 16; 32 at drawing scale 2), with its bounding shape set. Ends PROGRAM
//       (SIGTERM) afterwards. Exit 0, or 3 on timeout. --clock: prints after it the moment it
//       was shown on CLOCK_MONOTONIC, in ms, for tools that time the start-up's phases.
//   wisplet_desktop_probe shapes [--class NAME] [--handle-side N] [--seconds S]
//       Samples the mapped windows of class NAME for S seconds (6) and prints one line per
//       distinct bounding shape seen: the rectangle count and a hash of the rectangles, sorted.
//   wisplet_desktop_probe menu [--class NAME] [--timeout-ms N]
//       Presses the right button on the handle of the program running on the display (at the
//       top-left corner of the screen, xdotool) and prints the milliseconds from the moment
//       xdotool is started until a new window of class NAME is mapped, and until xdotool has
//       sent the press and ended (the press came between the two). Then releases the button
//       and closes the menu (Escape). Exit 0, or 3 on timeout.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace wisplet::bench {
namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
template <typename T>
Reply<T> Own(T* p) {
  return Reply<T>(p, &std::free);
}

double NowMs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// True when the window's WM_CLASS has NAME as its instance or class.
bool HasClass(xcb_connection_t* c, xcb_window_t window, const std::string& name) {
  auto reply = Own(xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256), nullptr));
  if (!reply || reply->format != 8) return false;
  const char* data = static_cast<const char*>(xcb_get_property_value(reply.get()));
  const int length = xcb_get_property_value_length(reply.get());
  for (int at = 0; at < length;) {
    const std::string part(data + at, strnlen(data + at, static_cast<std::size_t>(length - at)));
    if (part == name) return true;
    at += static_cast<int>(part.size()) + 1;
  }
  return false;
}

bool IsHandleSized(xcb_connection_t* c, xcb_window_t window, int side) {
  auto geometry = Own(xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
  return !geometry || (geometry->width <= side && geometry->height <= side);
}

bool BoundingShaped(xcb_connection_t* c, xcb_window_t window) {
  auto extents = Own(xcb_shape_query_extents_reply(c, xcb_shape_query_extents(c, window), nullptr));
  return extents && extents->bounding_shaped;
}

struct Common {
  std::string windowClass = "wisplet";
  int handleSide = 16;
  int timeoutMs = 20000;
  double seconds = 6;
  bool clock = false;
};

int Startup(const Common& o, char** program) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fputs("wisplet_desktop_probe: cannot open the display\n", stderr);
    return 1;
  }
  const xcb_query_extension_reply_t* shape = xcb_get_extension_data(c, &xcb_shape_id);
  if (shape == nullptr || !shape->present) return 1;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &events);
  // The selection is in force before the program starts.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  const double launched = NowMs();
  const pid_t child = fork();
  if (child == 0) {
    execvp(program[0], program);
    _exit(127);
  }
  if (child < 0) return 1;

  std::set<xcb_window_t> waitingForShape;  // mapped candidates not shaped yet
  double shown = -1;
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  while (shown < 0 && NowMs() - launched < o.timeoutMs) {
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (event == nullptr) {
      if (xcb_connection_has_error(c)) break;
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) break;  // it ended without showing one
      poll(&fd, 1, 20);
      continue;
    }
    const int type = event->response_type & 0x7f;
    if (type == XCB_CREATE_NOTIFY) {
      // Asked before the window can be shaped, so that no shape change is missed.
      const auto* e = reinterpret_cast<xcb_create_notify_event_t*>(event);
      xcb_shape_select_input(c, e->window, 1);
    } else if (type == XCB_MAP_NOTIFY) {
      const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (HasClass(c, e->window, o.windowClass) && !IsHandleSized(c, e->window, o.handleSide)) {
        if (BoundingShaped(c, e->window))
          shown = NowMs();
        else
          waitingForShape.insert(e->window);
      }
    } else if (type == shape->first_event + XCB_SHAPE_NOTIFY) {
      const auto* e = reinterpret_cast<xcb_shape_notify_event_t*>(event);
      if (e->shape_kind == XCB_SHAPE_SK_BOUNDING && e->shaped &&
          waitingForShape.count(e->affected_window) != 0)
        shown = NowMs();
    }
    std::free(event);
  }
  kill(child, SIGTERM);
  int status = 0;
  for (int i = 0; i < 100 && waitpid(child, &status, WNOHANG) == 0; ++i) usleep(20000);
  if (waitpid(child, &status, WNOHANG) == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  xcb_disconnect(c);
  if (shown < 0) {
    std::fputs("wisplet_desktop_probe: no character window was shown in time\n", stderr);
    return 3;
  }
  if (o.clock)
    std::printf("%.1f %.3f\n", shown - launched, shown);
  else
    std::printf("%.1f\n", shown - launched);
  return 0;
}

// Starts xdotool with the arguments; its process id, or -1.
pid_t StartXdotool(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "xdotool");
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

// Whether the xdotool process ended well; waits for it.
bool XdotoolDone(pid_t child) {
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

int Menu(const Common& o) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) {
    std::fputs("wisplet_desktop_probe: cannot open the display\n", stderr);
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // The pointer goes to the handle first, so that the press alone is timed.
  if (!XdotoolDone(StartXdotool({"mousemove", "5", "5"}))) return 1;
  const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &events);
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));

  // The menu opens on the press; the events are read while xdotool still runs, so that each
  // is timed when it comes.
  const double pressed = NowMs();
  pid_t sender = StartXdotool({"mousedown", "3"});
  if (sender < 0) return 1;
  double sent = -1, shown = -1;
  pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
  while ((shown < 0 || sent < 0) && NowMs() - pressed < o.timeoutMs) {
    if (sent < 0) {
      int status = 0;
      if (waitpid(sender, &status, WNOHANG) == sender) {
        sent = NowMs();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
      }
    }
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (event == nullptr) {
      if (xcb_connection_has_error(c)) break;
      poll(&fd, 1, 1);
      continue;
    }
    if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY && shown < 0) {
      const auto* e = reinterpret_cast<xcb_map_notify_event_t*>(event);
      if (HasClass(c, e->window, o.windowClass)) shown = NowMs();
    }
    std::free(event);
  }
  xcb_disconnect(c);
  if (sent < 0) XdotoolDone(sender);
  // The menu takes no release of the right button; Escape closes it.
  XdotoolDone(StartXdotool({"mouseup", "3"}));
  if (shown < 0) {
    std::fputs("wisplet_desktop_probe: no menu was shown in time\n", stderr);
    return 3;
  }
  usleep(300000);
  XdotoolDone(StartXdotool({"key", "Escape"}));
  std::printf("%.1f %.1f\n", shown - pressed, sent - pressed);
  return 0;
}

int Shapes(const Common& o) {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  std::set<std::pair<std::size_t, std::uint64_t>> seen;
  const double end = NowMs() + o.seconds * 1000;
  std::vector<xcb_window_t> ours;
  double listed = -1e9;
  while (NowMs() < end) {
    if (NowMs() - listed > 1000) {
      listed = NowMs();
      ours.clear();
      auto tree = Own(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
      if (!tree) return 1;
      const xcb_window_t* children = xcb_query_tree_children(tree.get());
      for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i)
        if (HasClass(c, children[i], o.windowClass) &&
            !IsHandleSized(c, children[i], o.handleSide))
          ours.push_back(children[i]);
    }
    for (xcb_window_t w : ours) {
      auto rects = Own(xcb_shape_get_rectangles_reply(
          c, xcb_shape_get_rectangles(c, w, XCB_SHAPE_SK_BOUNDING), nullptr));
      if (!rects) continue;
      const xcb_rectangle_t* r = xcb_shape_get_rectangles_rectangles(rects.get());
      const int n = xcb_shape_get_rectangles_rectangles_length(rects.get());
      std::uint64_t hash = 1469598103934665603ull;
      for (int i = 0; i < n; ++i) {
        const std::uint64_t words[] = {static_cast<std::uint16_t>(r[i].x),
                                       static_cast<std::uint16_t>(r[i].y), r[i].width,
                                       r[i].height};
        for (std::uint64_t word : words) hash = (hash ^ word) * 1099511628211ull;
      }
      seen.insert({static_cast<std::size_t>(n), hash});
    }
    usleep(10000);
  }
  for (const auto& [count, hash] : seen)
    std::printf("%zu %016llx\n", count, static_cast<unsigned long long>(hash));
  xcb_disconnect(c);
  return 0;
}

}  // namespace
}  // namespace wisplet::bench

int main(int argc, char** argv) {
  using namespace wisplet::bench;
  const auto usage = [argv] {
    std::fprintf(stderr,
                 "usage: %s startup [--class NAME] [--handle-side N] [--timeout-ms N] [--clock] -- "
                 "PROGRAM [ARGS...]\n"
                 "       %s shapes [--class NAME] [--handle-side N] [--seconds S]\n"
                 "       %s menu [--class NAME] [--timeout-ms N]\n",
                 argv[0], argv[0], argv[0]);
    return 2;
  };
  if (argc < 2) return usage();
  const std::string mode = argv[1];
  Common o;
  int i = 2;
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--clock") {
      o.clock = true;
      continue;
    }
    if (i + 1 >= argc) return usage();
    if (a == "--class") o.windowClass = argv[++i];
    else if (a == "--handle-side") o.handleSide = std::atoi(argv[++i]);
    else if (a == "--timeout-ms") o.timeoutMs = std::atoi(argv[++i]);
    else if (a == "--seconds") o.seconds = std::atof(argv[++i]);
    else return usage();
  }
  if (mode == "startup") return i < argc ? Startup(o, argv + i) : usage();
  if (mode == "shapes") return Shapes(o);
  if (mode == "menu") return Menu(o);
  return usage();
}
