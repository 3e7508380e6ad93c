// A drawing module of another build, for the loader's tests: it has the entry point, and
// answers no interface version the program asks for.
#include "platform/drawn/drawing.h"

extern "C" __attribute__((visibility("default"))) const wisplet::platform::drawing::Library*
wisplet_drawing_library(int, const char*) {
  return nullptr;
}
