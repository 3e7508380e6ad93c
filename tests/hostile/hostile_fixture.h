// The fixture of the hostile-folder tests: the end-to-end desktop fixture, plus what these
// tests read about the program process itself (its peak memory) and folders whose permission
// bits the test takes away and gives back.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "e2e_fixture.h"

namespace wisplet::hostile {

using e2e::Clock;
using e2e::FramePicture;
using e2e::FrameFile;
using e2e::Mask;
using e2e::PictureFormat;
using e2e::Rect;
using e2e::TopWindow;
using std::chrono::milliseconds;

// How the program ended by itself: its wait status and the most memory it ever held.
struct Ending {
  int status = 0;
  std::int64_t peakKb = 0;
};

class HostileTest : public e2e::DesktopTest {
 protected:
  void TearDown() override;

  // Starts the program and finds its process, for reading its memory.
  void StartProgram();
  // The most memory the running program has held so far (VmHWM), in KB; 0 once it is gone.
  std::int64_t PeakMemoryKb() const;
  // Waits for the program to end by itself; nothing when it still runs after the limit.
  std::optional<Ending> WaitEnding(milliseconds limit);

  // Takes every write bit from a file or folder of the program folder (chmod a-w); the bits
  // come back when the test ends, so that the folder can be removed.
  void MakeReadOnly(const std::string& relative);
  // The program copied into its folder ahead of the start, for a folder that must be read-only
  // before the program runs (the launcher then only overwrites the file in place).
  void PlaceProgram();

  // The character windows shown once the start-up has settled: waits until count windows of
  // the size stand, then a little longer, so that windows that should not be there show too.
  std::vector<TopWindow> SettledCharacters(std::size_t count, int width, int height);

 private:
  pid_t pid_ = -1;
  std::vector<std::filesystem::path> readOnly_;
};

// The program's own process among the children of this test: the one running the copy of the
// executable in folder (found through /proc, since the launcher only hands back the child).
pid_t FindProgramProcess(const std::filesystem::path& folder, milliseconds limit);

}  // namespace wisplet::hostile
