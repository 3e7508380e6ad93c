// The version dialog: the program's name and version, centred on the screen, closed with OK.
#pragma once

#include "platform/platform.h"

namespace wisplet {

class ProgramState;

// The dialog's captions, controls, places (twips) and fonts.
platform::DialogModel VersionDialogModel();
// The dialog's Load: centres it on the screen by its outer size, half twips kept.
void frm_Version_Load(ProgramState& program, platform::Dialog& dialog);
// Shows the dialog modally; returns when it has closed.
void ShowVersionDialog(ProgramState& program);

}  // namespace wisplet
