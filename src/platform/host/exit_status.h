// The exit statuses of the program, the same on every system and for every backend.
#pragma once

namespace wisplet::host {

// Ended as asked: the user chose exit, a command was carried out, or another copy already
// runs for the program folder (which is what the user wanted to see).
inline constexpr int kExitOk = 0;
// Could not do what was asked: nothing to show (no character folder, no frame that can be
// read), no display, a command that failed.
inline constexpr int kExitFailed = 1;
// A command line the program does not take.
inline constexpr int kExitUsage = 2;

}  // namespace wisplet::host
