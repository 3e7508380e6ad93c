// The popup menu's commands: count, spawn position, motion, speed, character folder, version
// and exit.
#pragma once

namespace wisplet {

class Program;

// Runs the command of a chosen menu entry (a MenuCommand number).
void RunMenuCommand(Program& program, int command);

void mCountNum_Click(Program& program, int index);
void mLocation_Click(Program& program, int index);
void mMoving_Click(Program& program, int index);
void mDousaSpeed_Click(Program& program, int index);
void mokiniiri_Click(Program& program, int index);
void mver_Click(Program& program);
void mend_Click(Program& program);

}  // namespace wisplet
