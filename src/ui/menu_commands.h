// The popup menu's commands: count, spawn position, motion, speed, character folder, version
// and exit.
#pragma once

namespace wisplet {

class ProgramState;

// Runs the command of a chosen menu entry (a MenuCommand number).
void RunMenuCommand(ProgramState& program, int command);

void mCountNum_Click(ProgramState& program, int index);
void mLocation_Click(ProgramState& program, int index);
void mMoving_Click(ProgramState& program, int index);
void mDousaSpeed_Click(ProgramState& program, int index);
void mokiniiri_Click(ProgramState& program, int index);
void mver_Click(ProgramState& program);
void mend_Click(ProgramState& program);

}  // namespace wisplet
