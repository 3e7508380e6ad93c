// The parts of a character's shape that the characters' layer takes the presses on, where the
// characters are its subsurfaces: large rectangles inside the shape. sway keeps the
// pointer on a pressed layer surface until the release, but not on a pressed subsurface of one,
// so a press on a core keeps its drag however late the program reads it; the rest of the shape
// (its rim) stays the subsurface's own input.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/region_data.h"

namespace wisplet::platform::wayland {

// How many cores a shape gives at most: each is a rectangle the characters' layer's input
// region carries at the character's place, sent anew at every step. With five walking
// characters one core each costs the program some 7 % more CPU than none, two some 10 %. One,
// the largest rectangle inside the shape, is the middle of the body, where a hand takes hold.
inline constexpr int kMostPressCores = 1;

// Up to `most` disjoint rectangles within the union of `shape`: the largest rectangle inside
// it, then the largest inside what is left, and so on, none under a sixteenth of the first.
// Empty for an empty shape.
std::vector<RegionRectPx> PressCores(const std::vector<RegionRectPx>& shape, int most = kMostPressCores);

// Whether the pixel (x, y) lies in one of the rectangles.
bool RectsContain(const std::vector<RegionRectPx>& rects, std::int32_t x, std::int32_t y);

}  // namespace wisplet::platform::wayland
