// The program: all of its state in one object, wired to a platform backend. A backend's main
// creates the platform, then a Program, calls Start (the hidden work form's load, i.e. the
// whole start-up) and runs the platform's event loop.
#pragma once

#include "platform/platform.h"

namespace wisplet {

class Program : public platform::EventSink {
 public:
  explicit Program(platform::Platform& platform);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  void Start();

  void OnTimer(platform::TimerId timer) override;
  void OnMouseDown(platform::WindowId window, int button, int shift, float x, float y) override;

 private:
  platform::Platform& platform_;
};

}  // namespace wisplet
