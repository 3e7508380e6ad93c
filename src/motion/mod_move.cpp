// The motion tick and the moving modes. Number rules kept throughout: the fields are 32-bit
// floats, arithmetic that mixes them is done in double precision and rounded once when stored,
// every random quantity is floored before it is divided or stored, the window and screen sizes
// are read afresh at every step, and random numbers are drawn in a fixed order, only when used.
#include "motion/mod_move.h"

#include <cmath>

#include "core/numbers.h"
#include "core/program_state.h"
#include "window/view_form.h"

namespace wisplet {
namespace {

double Rnd(ProgramState& program) { return static_cast<double>(program.Random().Next()); }

// The window's size at the start of a step, as 32-bit integers.
struct StepSize {
  std::int32_t w, h;
};

StepSize ReadSize(const frmView& window) { return {CLng(window.Width()), CLng(window.Height())}; }

void Place(frmView& window) {
  window.SetLeft(window.xPos);
  window.SetTop(window.yPos);
}

}  // namespace

void MotionTick(ProgramState& program) {
  Timer& timer = program.frmWork.Timer1;
  timer.SetEnabled(false);
  const std::size_t n = program.gViews.size();
  for (std::size_t i = 0; i < n; ++i) {
    const std::shared_ptr<frmView> view = program.gViews[i];
    if (view->bMoving) continue;
    const std::string& mode = program.gMoveMode;
    if (mode == "直線") {
      MoveStraight(program, *view);
    } else if (mode == "浮遊") {
      MoveDrift(program, *view);
    } else if (mode == "跳ねる") {
      MoveBounce(program, *view);
    }
  }
  timer.SetEnabled(true);
}

void InitMotion(ProgramState& program, frmView& window) {
  program.Reseed();
  window.xVelocInit = 18;
  window.xPos = static_cast<float>(window.Left());
  window.yPos = static_cast<float>(window.Top());
  window.xi = static_cast<float>(Floor(Rnd(program) * 100) / 1000);
  window.xie = static_cast<float>(Floor(Rnd(program) * 36 + 18));
  window.xis = static_cast<float>(window.xie - Floor(Rnd(program) * 18));
  window.yi = static_cast<float>(Floor(Rnd(program) * 100) / 1000);
  window.yie = static_cast<float>(Floor(Rnd(program) * 36 + 18));
  window.yis = static_cast<float>(window.yie - Floor(Rnd(program) * 18));
}

void MoveStraight(ProgramState& program, frmView& window) {
  program.Reseed();
  if (window.rndx < 0) {
    window.rndx = CLng(Floor(Rnd(program) * 50 + 50));
    window.rndm = CLng(Floor(Rnd(program) * 4));
  } else {
    window.rndx = window.rndx - 1;
  }
  const StepSize size = ReadSize(window);
  switch (window.rndm) {
    case 0: window.xPos = static_cast<float>(window.xPos + 16.0); break;
    case 1: window.yPos = static_cast<float>(window.yPos + 16.0); break;
    case 2: window.xPos = static_cast<float>(window.xPos - 16.0); break;
    case 3: window.yPos = static_cast<float>(window.yPos - 16.0); break;
    default: break;
  }
  const double screenW = program.Platform().ScreenWidth();
  const double screenH = program.Platform().ScreenHeight();
  // Each edge is tested once, far edge first on each axis, horizontal axis first.
  if (window.xPos + static_cast<double>(size.w) > screenW) window.xPos = 0;
  if (window.xPos < 0) window.xPos = static_cast<float>(screenW - size.w);
  if (window.yPos + static_cast<double>(size.h) > screenH) window.yPos = 0;
  if (window.yPos < 0) window.yPos = static_cast<float>(screenH - size.h);
  Place(window);
}

void MoveDrift(ProgramState& program, frmView& window) {
  program.Reseed();
  const StepSize size = ReadSize(window);
  if (window.nwait != 0) {
    window.nwait = window.nwait - 1;
    if (window.nwait <= 0) window.nwait = 0;
    return;  // a pausing character is not placed at all
  }
  window.xis = static_cast<float>(static_cast<double>(window.xis) + window.xi);
  if (window.xis > window.xie) {
    // A new horizontal run turns ten times more slowly than a vertical one.
    window.xi = static_cast<float>(Floor(Rnd(program) * 100 + 30) / 10000);
    window.xie = static_cast<float>(Floor(Rnd(program) * 36 + 18));
    window.xis = static_cast<float>(window.xie - Floor(Rnd(program) * 18));
  }
  window.yis = static_cast<float>(static_cast<double>(window.yis) + window.yi);
  if (window.yis > window.yie) {
    window.yi = static_cast<float>(Floor(Rnd(program) * 100 + 30) / 1000);
    window.yie = static_cast<float>(Floor(Rnd(program) * 36 + 18));
    window.yis = static_cast<float>(window.yie - Floor(Rnd(program) * 18));
  }
  const double stepX = Floor(Rnd(program) * 30 + 20);
  window.xPos = static_cast<float>(window.xPos + stepX * std::cos(static_cast<double>(window.xis)));
  const double stepY = Floor(Rnd(program) * 30 + 20);
  window.yPos = static_cast<float>(window.yPos + stepY * std::sin(static_cast<double>(window.yis)));
  const double screenW = program.Platform().ScreenWidth();
  const double screenH = program.Platform().ScreenHeight();
  // Vertical pair first, and the top edge before the bottom edge.
  if (window.yPos < 0) window.yPos = static_cast<float>(screenH - size.h);
  if (window.yPos + static_cast<double>(size.h) > screenH) window.yPos = 0;
  if (window.xPos + static_cast<double>(size.w) > screenW) window.xPos = 0;
  if (window.xPos < 0) window.xPos = static_cast<float>(screenW - size.w);
  Place(window);
  if (Floor(Rnd(program) * 250) == 3) {
    window.nwait = CLng(Floor(Rnd(program) * 10) * 50);
  }
}

namespace {

// The floor line in twips: a full-screen window's client height plus a caption, in pixels,
// times the vertical twips per pixel.
double FloorLine(ProgramState& program) {
  platform::Platform& platform = program.Platform();
  const std::int32_t pixels = platform.GetSystemMetrics(platform::SM_CYFULLSCREEN) +
                              platform.GetSystemMetrics(platform::SM_CYCAPTION);
  return static_cast<double>(platform.TwipsPerPixelY()) * pixels;
}

}  // namespace

void MoveBounce(ProgramState& program, frmView& window) {
  program.Reseed();
  const StepSize size = ReadSize(window);
  window.yVeloc = static_cast<float>(window.yVeloc + 1.0);
  window.xPos = static_cast<float>(static_cast<double>(window.xPos) + window.xVelocInit);
  window.yPos = static_cast<float>(static_cast<double>(window.yPos) + window.yVeloc);
  // Touching the floor line counts as a contact, not only passing it.
  if (window.yPos + static_cast<double>(size.h) >= FloorLine(program)) {
    window.xVelocInit = static_cast<float>(Floor(Rnd(program) * 70 - 35));
    window.yVeloc = static_cast<float>(-Floor(Rnd(program) * 100 + 50));
    window.yPos = static_cast<float>(FloorLine(program) - size.h);
  }
  const double screenW = program.Platform().ScreenWidth();
  if (window.xPos + static_cast<double>(size.w) > screenW) {
    window.xVelocInit = -window.xVelocInit;
    window.xPos = static_cast<float>(screenW - size.w);
  }
  if (window.xPos < 0) {
    window.xVelocInit = -window.xVelocInit;
    window.xPos = 0;
  }
  Place(window);
}

}  // namespace wisplet
