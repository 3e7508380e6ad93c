// What the installed program's tests share: the package the build made, scratch roots it is
// unpacked into, commands run to their end with their output, and a folder's state to tell
// that nothing was written into it.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace wisplet::install {

// The .deb that the package test made in the build folder; empty when there is none.
std::filesystem::path PackageFile();

// A temporary folder the package is unpacked into with dpkg-deb -x, as a relocated install.
class ScratchRoot {
 public:
  ScratchRoot();
  ~ScratchRoot();
  ScratchRoot(const ScratchRoot&) = delete;
  ScratchRoot& operator=(const ScratchRoot&) = delete;
  bool Ok() const { return ok_; }
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path Executable() const { return path_ / "usr/bin/wisplet"; }

 private:
  std::filesystem::path path_;
  bool ok_ = false;
};

// A temporary folder of the test's own (a fresh home, a program folder).
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

struct Finished {
  int status = -1;     // the exit status; -1 when it did not end by itself in time
  std::string output;  // what it wrote, standard output and standard error together
};

// Runs a command to its end. environment: "NAME=value" entries put in, "NAME" alone empties
// one. stdoutOnly: the output is standard output alone.
Finished RunToEnd(const std::vector<std::string>& argv,
                  const std::vector<std::string>& environment = {}, bool stdoutOnly = false);

// Every entry below a folder with its kind, size and time of change.
std::map<std::string, std::string> FolderState(const std::filesystem::path& folder);

}  // namespace wisplet::install
