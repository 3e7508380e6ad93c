// An X server of the test's own: Xvfb on a display number it picks itself (-displayfd), so that
// tests running side by side never fight over one; it ends with the object.
#pragma once

#include <sys/types.h>

#include <string>

namespace wisplet::testsupport {

class VirtualDisplay {
 public:
  // The desktop behind the windows: Xvfb's own pattern, or black, so that a screenshot tells
  // a program's pixels from the desktop's.
  enum class Root { Default, Black };

  // A screen of width x height pixels at 24 bits.
  VirtualDisplay(int width, int height, Root root = Root::Default);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  bool Ok() const { return !name_.empty(); }
  const std::string& Name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

}  // namespace wisplet::testsupport
