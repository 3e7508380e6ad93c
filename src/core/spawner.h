// The character spawner: replaces the characters on the desktop from the current folder's
// settings.
#pragma once

namespace wisplet {

class ProgramState;

void SpawnCharacters(ProgramState& program);

}  // namespace wisplet
