// The Linux desktop program: Qt's application, the x11 backend, and the program on top.
#include <QApplication>
#include <QByteArray>

#include "core/desktop_settings.h"
#include "core/program.h"
#include "platform/host/host.h"
#include "platform/x11/x11_platform.h"

int main(int argc, char** argv) {
  // Wayland lets no client place its windows: the program goes through XWayland.
  if (qEnvironmentVariableIsSet("WAYLAND_DISPLAY")) qputenv("QT_QPA_PLATFORM", "xcb");
  // Qt works in device pixels, as the backend does: its fonts follow the desktop's DPI, and
  // the backend draws the characters and the badge at the scale that DPI calls for.
  if (!qEnvironmentVariableIsSet("QT_ENABLE_HIGHDPI_SCALING"))
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
  QApplication application(argc, argv);
  wisplet::platform::x11::X11Platform platform(
      wisplet::ReadDesktopSettings(wisplet::host::ExecutableFolder()));
  wisplet::Program program(platform);
  program.Start();
  return platform.RunEventLoop();
}
