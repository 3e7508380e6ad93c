// The character folders the tests put into their program folders: small frames of known
// shapes and colours, told apart by shape, in three file formats.
#pragma once

#include <vector>

#include "e2e_program.h"

namespace wisplet::e2e {

// Four 32 x 32 frames sharing a 12 x 12 core (where a press always lands on the character),
// each with its own bars. Their names sort as A, b, C, d only when case is ignored.
inline std::vector<FrameFile> AlphaFrames() {
  const Rect core{10, 10, 12, 12};
  const auto frame = [](std::uint32_t colour, std::vector<Rect> rects) {
    FramePicture p;
    p.width = 32;
    p.height = 32;
    for (const Rect& r : rects) p.parts.push_back({r, colour});
    return p;
  };
  return {
      {"A.gif", PictureFormat::Gif, frame(0xC83232, {core, {2, 2, 5, 28}, {2, 25, 28, 5}})},
      {"b.bmp", PictureFormat::Bmp, frame(0x32B450, {core, {25, 2, 5, 28}})},
      {"C.ICO", PictureFormat::Ico, frame(0x3250C8, {core, {2, 2, 28, 5}})},
      {"d.Bmp", PictureFormat::Bmp, frame(0xE6C828, {core, {2, 14, 6, 4}, {24, 24, 6, 6}})},
  };
}

// Two 24 x 40 frames: another size and other shapes, for the folder switch.
inline std::vector<FrameFile> BetaFrames() {
  FramePicture cross;
  cross.width = 24;
  cross.height = 40;
  cross.parts = {{{4, 2, 16, 36}, 0x8040C0}, {{0, 18, 24, 4}, 0x8040C0}};
  FramePicture bar = cross;
  bar.parts = {{{4, 2, 16, 36}, 0x40A0A0}};
  return {{"1.bmp", PictureFormat::Bmp, cross}, {"2.gif", PictureFormat::Gif, bar}};
}

}  // namespace wisplet::e2e
