// The backend tests' entry: a display of their own, then the tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "desktop_dpi.h"
#include "test_display.h"
#include "test_runtime_folder.h"

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  wisplet::testsupport::VirtualDisplay display(1024, 768);
  if (!display.Ok()) {
    std::fprintf(stderr, "cannot start Xvfb\n");
    return 1;
  }
  // A run at another DPI (a test's own child, see the drawing scale's tests): set before the
  // backends start, as a desktop sets it before its programs start.
  if (const char* dpi = std::getenv("WISPLET_X11_TEST_DPI");
      dpi != nullptr && !wisplet::testsupport::SetDesktopDpi(display.Name(), std::atoi(dpi))) {
    std::fprintf(stderr, "cannot set the DPI with xrdb\n");
    return 1;
  }
  // The backend and the tests' probes all connect to it without being told.
  setenv("DISPLAY", display.Name().c_str(), 1);
  const wisplet::testsupport::RuntimeFolder runtime;
  runtime.Export();
  int result = 0;
  {
    // The tests' own tools (processes, images) want an application object; it opens no
    // display.
    QCoreApplication application(argc, argv);
    result = RUN_ALL_TESTS();
  }
  return result;
}
