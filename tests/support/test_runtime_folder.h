// A private runtime folder (XDG_RUNTIME_DIR) for the Qt programs a test runs, where the test's
// own environment names none: a desktop session has one, a CI machine or a plain shell does
// not, and without one Qt warns at every start.
#pragma once

#include <string>

namespace wisplet::testsupport {

class RuntimeFolder {
 public:
  // Makes a fresh folder, readable by the user alone, unless XDG_RUNTIME_DIR is set already.
  RuntimeFolder();
  ~RuntimeFolder();  // removes the folder it made, with whatever Qt left in it
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

  // "XDG_RUNTIME_DIR=<folder>" for a child's environment; empty where the test's own stands.
  std::string EnvironmentEntry() const;
  // Sets the variable for this process and the children it starts from now on.
  void Export() const;

 private:
  std::string path_;  // empty where none was made
};

}  // namespace wisplet::testsupport
