// The desktop soak's command line.
//
//   wisplet_desktop_soak [--minutes N] [--seed S] [--sample-seconds S] [--self-check]
//     --minutes N         how long to drive the program (10)
//     --seed S            the random actions' seed (from the clock; printed, to run it again)
//     --sample-seconds S  the beat of the samples (60)
//     --self-check        one minute, a sample every 15 s: the soak's own check, short enough
//                         for the test command (too short to judge growth)
// Exit 0 when every check held, 1 when one failed, 2 for a wrong command line.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "desktop_soak.h"
#include "test_runtime_folder.h"

int main(int argc, char** argv) {
  wisplet::desktopsoak::SoakOptions options;
  options.seed = static_cast<std::uint32_t>(
      std::chrono::system_clock::now().time_since_epoch().count() % 1000000007);
  // What the state alone moves after the warm-up. Resident memory: the C library keeps freed
  // heap as it finds it, and Qt's caches settle at their own pace; 2 MB is well above what
  // that moves, and a leak of one kilobyte per action passes it within the hour. The server's
  // windows and pixmaps beyond the characters and frames: none may come. Their bytes: the
  // server shares a pixmap's bytes out among its holders, so a frame that a character shows
  // counts in part to the window; that moves with the frames shown, by less than five
  // frames of 72 x 72 (100 kB).
  options.noise.rssKb = 2048;
  options.noise.pixmapBytes = 100 * 1024;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--minutes" && hasValue) options.minutes = std::atof(argv[++i]);
    else if (a == "--seed" && hasValue) options.seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    else if (a == "--sample-seconds" && hasValue) options.sampleSeconds = std::atof(argv[++i]);
    else if (a == "--self-check") {
      options.minutes = 1;
      options.sampleSeconds = 15;
    } else {
      std::fprintf(stderr,
                   "usage: %s [--minutes N] [--seed S] [--sample-seconds S] [--self-check]\n",
                   argv[0]);
      return 2;
    }
  }
  if (options.minutes <= 0 || options.sampleSeconds <= 0) {
    std::fputs("wisplet_desktop_soak: --minutes and --sample-seconds take a number above 0\n", stderr);
    return 2;
  }
  // Qt's runtime folder for the program, where this shell has none.
  const wisplet::testsupport::RuntimeFolder runtime;
  runtime.Export();
  wisplet::desktopsoak::DesktopSoak soak(options);
  return soak.Run() ? 0 : 1;
}
