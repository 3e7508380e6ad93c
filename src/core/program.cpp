// The program at the top: start-up, the routing of the window system's events to the forms, and
// the holding back of menu commands chosen inside another handler's yield.
#include "core/program.h"

#include <optional>

#include "core/frm_work.h"
#include "motion/mod_move.h"
#include "ui/control_handle.h"
#include "ui/menu_commands.h"
#include "window/frm_view.h"

namespace wisplet {

// Counts a handler of the program while it runs; the outermost one, on returning normally,
// runs the commands that were held back meanwhile.
class Program::HandlerScope {
 public:
  explicit HandlerScope(Program& program) : program_(program) { ++program_.handlerDepth_; }
  ~HandlerScope() { --program_.handlerDepth_; }
  HandlerScope(const HandlerScope&) = delete;
  HandlerScope& operator=(const HandlerScope&) = delete;

 private:
  Program& program_;
};

Program::Program(platform::Platform& platform, std::unique_ptr<RandomSource> random)
    : ProgramState(platform, std::move(random)) {
  Platform().SetEventSink(this);
}

// The state's windows go while the events still reach the program: the characters, the
// picture store, then the handle.
Program::~Program() {
  gViews.clear();
  pictureStore.reset();
  if (frmControl.hwnd != 0) Platform().DestroyWindow(frmControl.hwnd);
  Platform().SetEventSink(nullptr);
}

void Program::Start() {
  {
    HandlerScope scope(*this);
    frmWork_Load(*this);
  }
  RunHeldCommands();
}

void Program::OnTimer(platform::TimerId timer) {
  {
    HandlerScope scope(*this);
    if (timer == frmWork.Timer1.Id()) {
      MotionTick(*this);
    } else {
      // Keep the window alive for the whole step, whatever runs inside its yields.
      std::shared_ptr<frmView> view;
      for (const auto& candidate : gViews) {
        if (candidate->Timer1.Id() == timer) {
          view = candidate;
          break;
        }
      }
      if (view) AnimationStep(*this, *view);
    }
  }
  if (handlerDepth_ == 0) RunHeldCommands();
}

void Program::OnMouseDown(platform::WindowId window, int button, int shift, float x, float y) {
  {
    HandlerScope scope(*this);
    if (frmControl.loaded && window == frmControl.hwnd) {
      const std::optional<int> chosen = Label1_MouseDown(*this, button, shift, x, y);
      if (chosen) ChooseCommand(*chosen);
    } else {
      std::shared_ptr<frmView> view;
      for (const auto& candidate : gViews) {
        if (candidate->hwnd() == window) {
          view = candidate;
          break;
        }
      }
      if (view) BeginDrag(*this, *view, button, shift, x, y);
    }
  }
  if (handlerDepth_ == 0) RunHeldCommands();
}

void Program::ChooseCommand(int command) {
  // The handler that popped the menu up counts as one; any further one is still running.
  if (handlerDepth_ > 1 || !held_.empty()) {
    held_.push_back(command);
    return;
  }
  RunCommand(command);
}

void Program::RunCommand(int command) {
  HandlerScope scope(*this);
  RunMenuCommand(*this, command);
}

void Program::RunHeldCommands() {
  while (!held_.empty() && handlerDepth_ == 0) {
    const int command = held_.front();
    held_.pop_front();
    {
      HandlerScope scope(*this);
      RunMenuCommand(*this, command);
    }
  }
}

}  // namespace wisplet
