// The program object: its state, the routing of the window system's events to the forms, and
// the holding back of menu commands chosen inside another handler's yield.
#include "core/program.h"

#include <cstdlib>
#include <exception>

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
    : gFrameRegionStore(std::make_unique<std::array<FrameRegionRecord, kMaxFrames>>()),
      frmWork(platform),
      platform_(platform),
      random_(random ? std::move(random) : std::make_unique<MixingRandom>()) {
  platform_.SetEventSink(this);
}

Program::~Program() {
  gViews.clear();
  pictureStore.reset();
  if (frmControl.hwnd != 0) platform_.DestroyWindow(frmControl.hwnd);
  platform_.SetEventSink(nullptr);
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
      Label1_MouseDown(*this, button, shift, x, y);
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

void Program::Message(const std::string& text, platform::MessageIcon icon) {
  platform_.ShowMessage(kMessageTitle, text, icon);
}

void Program::Fatal(const std::string& text, platform::MessageIcon icon) {
  Message(text, icon);
  platform_.EndProgram();
  std::abort();  // never reached: ending the program does not return
}

frmView& Program::PictureStore() {
  if (!pictureStore) pictureStore = std::make_shared<frmView>(platform_, platform::WindowKind::Hidden);
  return *pictureStore;
}

void Program::UnloadPictureStore() { pictureStore.reset(); }

}  // namespace wisplet
