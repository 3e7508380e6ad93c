// Frame pictures made by the tests (a key colour and coloured rectangles) and the writers
// that put them on disk as real BMP, GIF and ICO files, plus PNG for screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "e2e_shape.h"

namespace wisplet::e2e {

struct ColouredRect {
  Rect rect;
  std::uint32_t colour = 0;  // 0xRRGGBB
};

// A picture of the key colour with rectangles painted over it; the key colour fills its
// top-left pixel, so everything else is the character's shape.
struct FramePicture {
  int width = 0, height = 0;
  std::uint32_t key = 0xFF00FF;
  std::vector<ColouredRect> parts;

  std::vector<std::uint32_t> Pixels() const;  // row-major 0xRRGGBB
  Mask Shape() const;                         // the pixels not of the key colour
};

enum class PictureFormat { Bmp, Gif, Ico };

// The file's bytes in the format; the picture's pixels stored exactly.
std::vector<std::uint8_t> EncodeBmp(int width, int height, const std::vector<std::uint32_t>& rgb);
std::vector<std::uint8_t> EncodeGif(int width, int height, const std::vector<std::uint32_t>& rgb);
std::vector<std::uint8_t> EncodeIco(int width, int height, const std::vector<std::uint32_t>& rgb);
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& rgb);
// pixels as 0xAARRGGBB, alpha kept when alpha is set.
std::vector<std::uint8_t> EncodePng(int width, int height, const std::vector<std::uint32_t>& pixels,
                                    bool alpha);
std::vector<std::uint8_t> Encode(PictureFormat format, const FramePicture& picture);

}  // namespace wisplet::e2e
