// The program under test: a temporary program folder made by the test (a copy of the
// executable and character folders of test frames) and the launcher that starts it there,
// natively or, for the Windows build, under Wine.
#pragma once

#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "e2e_pictures.h"
#include "test_runtime_folder.h"

namespace wisplet::e2e {

struct FrameFile {
  std::string name;  // file name within the character folder
  PictureFormat format;
  FramePicture picture;
};

// What a file holds and when it was last written, to tell that nothing touched it.
struct FileState {
  std::string bytes;
  std::int64_t modifiedNs = 0;
  bool operator==(const FileState&) const = default;
};

class ProgramFolder {
 public:
  ProgramFolder();
  ~ProgramFolder();
  ProgramFolder(const ProgramFolder&) = delete;
  ProgramFolder& operator=(const ProgramFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // The program's output, kept beside the folder so that it is no file of the program's.
  std::filesystem::path LogPath() const { return path_.string() + ".log"; }
  void AddCharacter(const std::string& folder, const std::vector<FrameFile>& frames) const;
  void AddFolder(const std::string& folder) const;
  void WriteFile(const std::string& relative, const std::string& bytes) const;
  // A settings file in code page 932, as the program keeps them: "[Section]" and "Key=Value"
  // lines; entries are {section, key, value} in UTF-8.
  void WriteSettings(const std::string& relative,
                     const std::vector<std::array<std::string, 3>>& entries) const;
  std::optional<std::string> ReadFile(const std::string& relative) const;
  // Every file under the folder with its contents and time of change.
  std::map<std::string, FileState> Files() const;
  void CopyFolderFrom(const std::filesystem::path& source, const std::string& as) const;
  // A runtime folder (XDG_RUNTIME_DIR) for the program started here, where the test's
  // environment has none.
  const testsupport::RuntimeFolder& Runtime() const { return runtime_; }

 private:
  std::filesystem::path path_;
  testsupport::RuntimeFolder runtime_;
};

// How the program is started: the native executable by default; the Windows build under Wine
// when WISPLET_E2E_EXE names a wisplet.exe and WISPLET_E2E_WINE gives the wine command.
class Launcher {
 public:
  static Launcher FromEnvironment();
  bool UnderWine() const { return !wine_.empty(); }
  // Time allowed for the first window: a Wine start takes seconds.
  std::chrono::milliseconds StartLimit() const;
  // A time limit for something that takes the native program the given time at most: Wine's
  // windows, menus and respawns come several times slower.
  std::chrono::milliseconds Patience(std::chrono::milliseconds native) const {
    return UnderWine() ? 4 * native : native;
  }
  // Copies the executable into the program folder and starts it there, with the command-line
  // arguments given; DISPLAY names display, and is left out where display is empty.
  pid_t Start(const ProgramFolder& folder, const std::string& display,
              const std::vector<std::string>& arguments = {}) const;
  const std::filesystem::path& Executable() const { return exe_; }
  // Copies the executable into the folder as CopyProgram does.
  void PlaceProgram(const std::filesystem::path& folder, const std::string& as = {}) const;

 private:
  std::filesystem::path exe_;
  std::vector<std::string> wine_;
};

// Copies an executable into the folder (under its name, or `as`), and the drawing module that
// lies beside it (the Linux program loads it at its first menu) where there is one.
void CopyProgram(const std::filesystem::path& exe, const std::filesystem::path& folder,
                 const std::string& as = {});

// A settings value as the file stores it (code page 932 bytes), or nothing when the section
// or key is missing.
std::optional<std::string> SettingValue(const std::string& file, const std::string& section,
                                        const std::string& key);
// UTF-8 text in code page 932, as the program writes its settings.
std::string Cp932(const std::string& utf8);
// Code page 932 bytes as UTF-8 text; nothing when they are not code page 932.
std::optional<std::string> Utf8FromCp932(const std::string& cp932);

// The folder of the built program with the shipped characters (the build's program folder).
std::filesystem::path BuiltProgramFolder();
// Where the tests leave what a person should look at (the screenshot).
std::filesystem::path OutputFolder();

}  // namespace wisplet::e2e
