// The soak's invariants: motion fields within the ranges their rules allow, the frame table,
// the window list, the menu marks and the settings files consistent with the program's state.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/program.h"
#include "platform/fake/fake_platform.h"
#include "soak_world.h"

namespace wisplet::soak {

// Broken invariants: all counted, the first few kept with the virtual time they were seen at.
class Violations {
 public:
  void Add(std::uint64_t atMs, const std::string& what);
  std::uint64_t Count() const { return count_; }
  const std::vector<std::string>& First() const { return first_; }

 private:
  std::uint64_t count_ = 0;
  std::vector<std::string> first_;
};

class SoakChecks {
 public:
  SoakChecks(Program& program, fake::FakePlatform& fake, const std::vector<FolderPlan>& plans,
             Violations& out);

  // Every character's motion fields. Valid at any moment, inside handlers too; poi only
  // counts when no handler runs, since a folder switch reloads the frames under the old
  // characters.
  void MotionFields(bool topLevel);
  // The frame table of the current folder: count, pictures, sizes, region records.
  void FrameTable();
  // The fake's live windows and timers against gViews, the handle and the picture store; each
  // character visible, topmost, shaped and sized like frame 0, showing one frame whole.
  void WindowList();
  // One mark in each setting menu, mirroring the settings; the marked favourite is the
  // current folder.
  void Menus();
  // The settings files: accepted values only, agreeing with the program, no stray files.
  void SettingsFiles();
  // No handler running, nothing held back, no box open, no message shown, still running.
  void Quiet();
  // All of the above, for a moment when no handler of the program runs.
  void All();

  // Folders whose settings file the program has written (their values must be accepted).
  void NoteVisited(const std::string& folder);
  std::uint64_t ChecksRun() const { return checks_; }

 private:
  const FolderPlan* Plan(const std::string& name) const;
  void Fail(const std::string& what);

  Program& program_;
  fake::FakePlatform& fake_;
  const std::vector<FolderPlan>& plans_;
  Violations& out_;
  std::vector<std::string> visited_;
  // The pause countdown of each character when last seen, to tell a new pause from one
  // counting down.
  struct Seen {
    platform::WindowId hwnd = 0;
    std::int32_t nwait = 0;
  };
  std::vector<Seen> seen_;
  std::uint64_t seenAtMs_ = 0;
  std::uint64_t checks_ = 0;
};

}  // namespace wisplet::soak
