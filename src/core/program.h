// The program: its state in one object, wired to a platform backend, with start-up and the
// dispatch of events and commands on top. A backend's main creates the platform, then a
// Program, calls Start (the hidden work form's load, i.e. the whole start-up) and runs the
// platform's event loop.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>

#include "core/program_state.h"
#include "motion/random.h"
#include "platform/platform.h"

namespace wisplet {

class Program : public ProgramState, public platform::EventSink {
 public:
  // random: the generator to use; the program's own when null (tests inject their own).
  explicit Program(platform::Platform& platform, std::unique_ptr<RandomSource> random = nullptr);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The hidden work form's Load: the whole start-up.
  void Start();

  void OnTimer(platform::TimerId timer) override;
  void OnMouseDown(platform::WindowId window, int button, int shift, float x, float y) override;

  // A menu command as the popup menu reports it. Commands chosen while another handler of the
  // program is still running (inside one of its yields) are held back and run, in the order
  // chosen, once that handler has returned, so that nothing replaces the characters or the
  // frames under a running start-up, spawn, folder switch or animation step.
  void ChooseCommand(int command);

  // How many of the program's handlers are on the stack (nested through yields).
  int HandlerDepth() const { return handlerDepth_; }
  std::size_t HeldCommands() const { return held_.size(); }

 private:
  class HandlerScope;
  void RunCommand(int command);
  void RunHeldCommands();

  int handlerDepth_ = 0;
  std::deque<int> held_;
};

}  // namespace wisplet
