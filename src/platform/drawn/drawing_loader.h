// Finding and loading the drawing module (platform/drawn/drawing.h) at the first menu, dialog
// or message box: the module and the libraries it draws with (cairo, pango, fontconfig,
// freetype, harfbuzz) cost a few megabytes that a run which never opens a menu never pays.
//
// The module is found from the executable's own place only, never from the current folder or
// the environment, so that no other code can be made to load in its stead.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/drawn/drawing.h"
#include "platform/platform.h"

namespace wisplet::platform::drawing {

inline constexpr const char* kModuleFile = "wisplet-drawing.so";

// Where the module may lie, best first: beside the executable (a build's program folder, a
// copy of it), then the installed package's private library folders beside its bin folder
// (lib/<multiarch triplet>/wisplet, lib/wisplet). None for an empty or relative folder.
std::vector<std::string> ModuleCandidates(const std::string& executableFolder);

struct Loaded {
  const Library* library = nullptr;
  std::string error;  // why not, when library is nullptr: each candidate and what it lacked
};
// The first candidate that loads and answers this build's interface. A module is never
// unloaded: what it made may live until the program ends.
Loaded LoadFirst(const std::vector<std::string>& candidates);

// The module for the running program, loaded at the first call; nullptr where it cannot be,
// said once on standard error, with `what` (the menu, the version dialog) that cannot open.
const Library* Load(const char* what);

// The same, saying nothing where it cannot be loaded: for loading it ahead of need.
const Library* LoadQuietly();

// A program that links the module in (the backend tests) gives it here, before any Load.
void Provide(const Library* library);

// A version dialog for when the module cannot be loaded: no size, and shown it returns at once.
std::unique_ptr<platform::Dialog> UnavailableDialog();

}  // namespace wisplet::platform::drawing
