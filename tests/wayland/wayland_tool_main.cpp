// The compositor tests' helper program: its commands, one a run.
#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "wayland_tool.h"

namespace {

// Picks one helper by the command's name and its exact number of arguments, and passes the
// helper's result on as the exit status. The window command runs before a Qt object exists; the
// pointer and screenshot commands come after the QCoreApplication is made. Whatever matches none
// of them ends in the usage text and status 2.
int Usage() {
  std::fprintf(stderr,
               "usage: wisplet_wayland_tool window RRGGBB\n"
               "       wisplet_wayland_tool pointer|gnome-pointer WIDTH HEIGHT FIFO\n"
               "       wisplet_wayland_tool kwin-screenshot OUT.png|OUT.ppm\n"
               "       wisplet_wayland_tool gnome-screenshot OUT.png\n");
  return 2;
}

int Number(const char* text) { return static_cast<int>(std::strtol(text, nullptr, 10)); }

}  // namespace

int main(int argc, char** argv) {
  using namespace wisplet::wayland_tool;
  if (argc < 2) return Usage();
  const std::string command = argv[1];
  if (command == "window" && argc == 3)
    return RunWindow(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 16)));
  // The session bus wants an application object in the process.
  QCoreApplication app(argc, argv);
  if ((command == "pointer" || command == "gnome-pointer") && argc == 5) {
    const int width = Number(argv[2]), height = Number(argv[3]);
    const auto pointer =
        command == "pointer" ? WaylandPointer(width, height) : GnomePointer(width, height);
    // Without a pointer device the run ends with 1, which a caller can tell from the 2 of a wrong
    // command line.
    return pointer != nullptr ? ServePointer(*pointer, argv[4]) : 1;
  }
  if (command == "kwin-screenshot" && argc == 3) return RunKwinScreenshot(argv[2]);
  if (command == "gnome-screenshot" && argc == 3) return RunGnomeScreenshot(argv[2]);
  return Usage();
}
