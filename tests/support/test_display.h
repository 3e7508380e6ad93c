// X servers of the test's own, each on a display number it picks itself (-displayfd), so that
// tests running side by side never fight over one; each ends with its object. Xvfb for a plain
// screen; Xephyr nested in an Xvfb for Xinerama heads side by side; Xorg with the dummy video
// driver for RandR monitors that xrandr defines and removes at will.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

namespace wisplet::testsupport {

class Display {
 public:
  virtual ~Display();
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;
  bool Ok() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N"

 protected:
  Display() = default;
  // Starts the server of argv, to which "-displayfd N" is added, and waits for its number.
  void Start(std::vector<std::string> argv, const std::vector<std::string>& environment = {});
  pid_t pid_ = -1;
  std::string name_;
};

class VirtualDisplay : public Display {
 public:
  // The desktop behind the windows: Xvfb's own pattern, or black, so that a screenshot tells
  // a program's pixels from the desktop's.
  enum class Root { Default, Black };

  // A screen of width x height pixels at 24 bits; options: more of Xvfb's own (such as
  // "-extension NAME" to leave one out).
  VirtualDisplay(int width, int height, Root root = Root::Default,
                 const std::vector<std::string>& options = {});
};

// Xephyr inside an Xvfb of its own: one screen per size, side by side from the left, joined by
// Xinerama into one root. RandR then reports the root as one monitor that is not marked
// primary; without RandR only the heads remain.
class NestedDisplay : public Display {
 public:
  struct Size {
    int width = 0, height = 0;
  };
  NestedDisplay(const std::vector<Size>& heads, bool randr);
  ~NestedDisplay() override;

 private:
  std::unique_ptr<VirtualDisplay> host_;
};

// Xorg with the dummy driver: one screen of width x height with its one output turned off,
// so that every monitor is one the test defines (xrandr --setmonitor) and none is primary.
class DummyDisplay : public Display {
 public:
  DummyDisplay(int width, int height);
  ~DummyDisplay() override;
  // Runs xrandr on the display with these arguments; whether it succeeded.
  bool Xrandr(const std::vector<std::string>& arguments) const;

 private:
  std::string folder_;  // the server's configuration and log
};

}  // namespace wisplet::testsupport
