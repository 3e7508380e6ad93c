// Motion: the shared motion tick, each character's starting motion state, and the three
// moving modes (straight line, drift, bounce).
#pragma once

namespace wisplet {

class ProgramState;
class frmView;

// The Timer event of the hidden work form's motion timer.
void MotionTick(ProgramState& program);
// Gives a just created, placed and shown character its starting motion state.
void InitMotion(ProgramState& program, frmView& window);
void MoveStraight(ProgramState& program, frmView& window);
void MoveDrift(ProgramState& program, frmView& window);
void MoveBounce(ProgramState& program, frmView& window);

}  // namespace wisplet
