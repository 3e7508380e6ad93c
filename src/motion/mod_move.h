// Motion: the shared motion tick, each character's starting motion state, and the three
// moving modes (straight line, drift, bounce).
#pragma once

namespace wisplet {

class Program;
class frmView;

// The Timer event of the hidden work form's motion timer.
void MotionTick(Program& program);
// Gives a just created, placed and shown character its starting motion state.
void InitMotion(Program& program, frmView& window);
void MoveStraight(Program& program, frmView& window);
void MoveDrift(Program& program, frmView& window);
void MoveBounce(Program& program, frmView& window);

}  // namespace wisplet
