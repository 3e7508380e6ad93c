// Draws the desktop benchmark's character: a round creature bobbing, blinking and swinging its
// arms and legs, as numbered 24-bit BMP frames on a key-colour background.
//
//   wisplet_make_frames FOLDER SIDE COUNT     writes FOLDER/00.bmp ... in SIDE x SIDE pixels
//
// Each frame has its own outline, with holes (eyes, mouth, the gaps between the arms and the
// body), so that every animation step reshapes the window as a real character does.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace wisplet::bench {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Magenta, as character packs usually key; no pixel of the creature has this colour.
constexpr std::uint32_t kKey = 0xFF00FF;

struct Rgb {
  double r, g, b;
};

std::uint32_t Pack(Rgb c) {
  const auto clamp = [](double v) {
    return static_cast<std::uint32_t>(v < 0 ? 0 : v > 255 ? 255 : v + 0.5);
  };
  // The green channel never drops to 0, so a shaded pixel is never the key.
  const std::uint32_t g = clamp(c.g) < 24 ? 24 : clamp(c.g);
  return clamp(c.r) << 16 | g << 8 | clamp(c.b);
}

double Sq(double v) { return v * v; }

// Distance from p to the segment a-b.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by) {
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The creature of frame `index` of `count` at pixel (x, y), in units of the frame's side.
std::uint32_t Pixel(double x, double y, int index, int count) {
  const double phase = 2 * kPi * index / count;
  const double bob = 0.03 * std::sin(phase);
  const double squash = 0.06 * std::sin(2 * phase);
  const double cx = 0.5, cy = 0.52 + bob;
  const double rx = 0.27 * (1 + squash), ry = 0.25 * (1 - squash);

  // The body: an ellipse whose rim ripples as the creature breathes.
  const double angle = std::atan2(y - cy, x - cx);
  const double ripple = 1 + 0.035 * std::sin(5 * angle + phase) + 0.02 * std::cos(3 * angle - 2 * phase);
  const double body = Sq((x - cx) / (rx * ripple)) + Sq((y - cy) / (ry * ripple));

  // Eyes (holes in the body), closed to slits around the blink.
  const bool blinking = index % 17 >= 14;
  const double eyeRy = blinking ? 0.008 : 0.045;
  const double eyeY = cy - 0.07, eyeDx = 0.09 + 0.01 * std::sin(phase);
  const bool eye = Sq((x - (cx - eyeDx)) / 0.035) + Sq((y - eyeY) / eyeRy) <= 1 ||
                   Sq((x - (cx + eyeDx)) / 0.035) + Sq((y - eyeY) / eyeRy) <= 1;
  // The mouth: a smile whose width changes, also a hole.
  const double mouthY = cy + 0.07 + 0.01 * std::sin(phase);
  const double mouthW = 0.06 + 0.025 * std::sin(phase + 1);
  const double mouthR = std::hypot((x - cx) / mouthW, (y - mouthY + 0.03) / 0.06);
  const bool mouth = mouthR >= 0.78 && mouthR <= 1.0 && y > mouthY - 0.005;

  // Arms swing in opposite directions; legs step in turn; an antenna sways on the head.
  const double swing = 0.5 * std::sin(phase);
  const double shoulderY = cy + 0.02;
  const double leftHandX = cx - rx - 0.13 * std::cos(swing), leftHandY = shoulderY - 0.13 * std::sin(swing) - 0.05;
  const double rightHandX = cx + rx + 0.13 * std::cos(-swing), rightHandY = shoulderY - 0.13 * std::sin(-swing) - 0.05;
  const bool arm = SegmentDistance(x, y, cx - rx * 0.8, shoulderY, leftHandX, leftHandY) < 0.022 ||
                   SegmentDistance(x, y, cx + rx * 0.8, shoulderY, rightHandX, rightHandY) < 0.022 ||
                   std::hypot(x - leftHandX, y - leftHandY) < 0.035 ||
                   std::hypot(x - rightHandX, y - rightHandY) < 0.035;
  const double stepL = 0.04 * std::max(0.0, std::sin(phase)), stepR = 0.04 * std::max(0.0, -std::sin(phase));
  const double hipY = cy + ry * 0.8;
  const bool leg = SegmentDistance(x, y, cx - 0.1, hipY, cx - 0.12, 0.9 - stepL) < 0.028 ||
                   SegmentDistance(x, y, cx + 0.1, hipY, cx + 0.12, 0.9 - stepR) < 0.028 ||
                   (Sq((x - (cx - 0.14)) / 0.06) + Sq((y - (0.91 - stepL)) / 0.025) <= 1) ||
                   (Sq((x - (cx + 0.14)) / 0.06) + Sq((y - (0.91 - stepR)) / 0.025) <= 1);
  const double tipX = cx + 0.08 * std::sin(phase * 2), tipY = cy - ry - 0.12;
  const bool antenna = SegmentDistance(x, y, cx, cy - ry * 0.9, tipX, tipY) < 0.012 ||
                       std::hypot(x - tipX, y - tipY) < 0.03;

  if (body <= 1 && !eye && !mouth) {
    // Lit from the upper left, with a darker rim so the outline reads on any desktop.
    const double light = 1.0 - 0.5 * ((x - cx + 0.1) / rx + (y - cy + 0.1) / ry) * 0.3;
    if (body > 0.86) return Pack({40, 70, 120});
    return Pack({90 * light, 170 * light, 230 * light});
  }
  if (arm || leg) return Pack({50 + 60 * y, 90, 150});
  if (antenna) return Pack({240, 200, 40});
  return kKey;
}

bool WriteBmp(const std::string& path, int side, int index, int count) {
  const int rowBytes = (side * 3 + 3) / 4 * 4;
  const std::uint32_t imageBytes = static_cast<std::uint32_t>(rowBytes) * side;
  std::vector<unsigned char> file(54 + imageBytes, 0);
  const auto put32 = [&file](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) file[at + i] = static_cast<unsigned char>(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, static_cast<std::uint32_t>(file.size()));
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<std::uint32_t>(side));
  put32(22, static_cast<std::uint32_t>(side));  // positive height: rows stored bottom-up
  file[26] = 1;
  file[28] = 24;
  put32(34, imageBytes);
  put32(38, 2835);
  put32(42, 2835);
  for (int y = 0; y < side; ++y) {
    unsigned char* row = file.data() + 54 + static_cast<std::size_t>(side - 1 - y) * rowBytes;
    for (int x = 0; x < side; ++x) {
      const std::uint32_t c = Pixel((x + 0.5) / side, (y + 0.5) / side, index, count);
      row[3 * x] = static_cast<unsigned char>(c);
      row[3 * x + 1] = static_cast<unsigned char>(c >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(c >> 16);
    }
  }
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace
}  // namespace wisplet::bench

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s FOLDER SIDE COUNT\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const int side = std::atoi(argv[2]), count = std::atoi(argv[3]);
  if (side < 8 || side > 4096 || count < 1 || count > 100) {
    std::fprintf(stderr, "%s: SIDE must be 8..4096 and COUNT 1..100\n", argv[0]);
    return 2;
  }
  for (int i = 0; i < count; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "/%02d.bmp", i);
    if (!wisplet::bench::WriteBmp(folder + name, side, i, count)) {
      std::fprintf(stderr, "%s: cannot write %s%s\n", argv[0], folder.c_str(), name);
      return 1;
    }
  }
  return 0;
}
