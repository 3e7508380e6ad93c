// Builds the soak's character folders: pictures drawn in code, settings files in code page 932
// and in UTF-8 with a byte-order mark, invalid values to be normalised, and noise files.
#include "soak_world.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>

#include "core/settings.h"

namespace wisplet::soak {
namespace {

constexpr std::uint32_t kKey = 0x00FF00FF;  // the top-left pixel of every picture below
constexpr std::uint32_t kInk = 0x00204060;

using Shape = std::function<bool(int x, int y, int w, int h)>;

std::vector<std::uint32_t> Draw(int w, int h, const Shape& ink) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(w) * h, kKey);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if ((x != 0 || y != 0) && ink(x, y, w, h)) pixels[static_cast<std::size_t>(y) * w + x] = kInk;
    }
  }
  return pixels;
}

bool Block(int x, int y, int w, int h) { return x >= 3 && y >= 3 && x < w - 3 && y < h - 3; }

bool Ring(int x, int y, int w, int h) {
  const double dx = x - w / 2.0, dy = y - h / 2.0;
  const double r = std::sqrt(dx * dx + dy * dy), outer = std::min(w, h) / 2.0 - 1;
  return r <= outer && r >= outer / 2;
}

bool Checker(int x, int y, int, int) { return ((x / 4) + (y / 4)) % 2 == 1; }

Shape Diagonal(int offset) {
  return [offset](int x, int y, int w, int) { return std::abs((x + offset) % w - y % w) <= 2; };
}

bool Dot(int x, int y, int w, int h) { return x == w / 2 && y == h / 2; }
bool Nothing(int, int, int, int) { return false; }

void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

struct Builder {
  fake::FakePlatform& fake;
  std::filesystem::path root;

  void Frame(FolderPlan& plan, const std::string& file, int w, int h, const Shape& shape) {
    const std::filesystem::path path = root / plan.name / file;
    WriteBytes(path, "frame");
    fake.RegisterPicture(path.string(), w, h, Draw(w, h, shape));
    plan.frames.push_back({file, w, h, true});
  }
  void Undecodable(FolderPlan& plan, const std::string& file) {
    WriteBytes(root / plan.name / file, "not a picture");
    plan.frames.push_back({file, 0, 0, false});
  }
  void Other(FolderPlan& plan, const std::string& file) {
    WriteBytes(root / plan.name / file, "readme");
    plan.others.push_back(file);
  }
};

FolderPlan Named(std::string name) {
  FolderPlan plan;
  plan.name = std::move(name);
  return plan;
}

}  // namespace

int FolderPlan::ExpectedFrameCount() const {
  const auto n = std::count_if(frames.begin(), frames.end(), [](const FramePlan& f) { return f.decodes; });
  return static_cast<int>(std::min<std::ptrdiff_t>(n, 51));
}

const FramePlan& FolderPlan::Frame0() const {
  return *std::find_if(frames.begin(), frames.end(), [](const FramePlan& f) { return f.decodes; });
}

std::vector<std::string> FolderPlan::AllowedNames() const {
  std::vector<std::string> names = others;
  for (const FramePlan& f : frames) names.push_back(f.file);
  names.push_back("WISPLET.ini");
  return names;
}

std::vector<FolderPlan> BuildWorld(fake::FakePlatform& fake, const std::filesystem::path& root,
                                   const std::string& first) {
  Builder b{fake, root};
  std::vector<FolderPlan> plans;
  const std::string programFolder = root.string();

  // Five characters that walk fast, frames of two sizes (every window keeps frame 0's).
  FolderPlan alpha = Named("alpha");
  std::filesystem::create_directories(root / alpha.name);
  b.Frame(alpha, "a0.bmp", 32, 32, Block);
  b.Frame(alpha, "a1.bmp", 32, 32, Ring);
  b.Frame(alpha, "a2.bmp", 40, 24, Checker);
  alpha.settingsAtStart = true;
  WriteCharSetting(programFolder, alpha.name, "Char", "Count", "5");
  WriteCharSetting(programFolder, alpha.name, "Move", "Mode", "直線");
  WriteCharSetting(programFolder, alpha.name, "Anim", "Mode", "速い");
  plans.push_back(alpha);

  // More frame files than the table holds; a settings file in UTF-8 with a byte-order mark
  // whose count is not accepted and whose motion has a trailing space.
  FolderPlan beta = Named("beta");
  std::filesystem::create_directories(root / beta.name);
  for (int i = 0; i < 55; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "f%02d.bmp", i);
    b.Frame(beta, name, 24 + (i % 3) * 4, 40 - (i % 2) * 8, Diagonal(i));
    if (i == 10) b.Undecodable(beta, "f10x.bmp");
  }
  beta.settingsAtStart = true;
  beta.settingsWithBom = true;
  WriteBytes(root / beta.name / "WISPLET.ini",
             "\xEF\xBB\xBF[Char]\r\nCount=4\r\n[Move]\r\nMode=浮遊 \r\n[Anim]\r\nMode=fast\r\n");
  plans.push_back(beta);

  // No settings file at all: the first visit writes the defaults. A frame with no ink.
  FolderPlan delta = Named("delta");
  std::filesystem::create_directories(root / delta.name);
  b.Frame(delta, "a_dot.ico", 16, 16, Dot);
  b.Frame(delta, "b_empty.ico", 16, 16, Nothing);
  b.Undecodable(delta, "c_broken.ico");
  b.Other(delta, "notes.txt");
  plans.push_back(delta);

  // Wide frames with holes and many bands; also no settings file.
  FolderPlan gamma = Named("gamma");
  std::filesystem::create_directories(root / gamma.name);
  b.Frame(gamma, "g0.gif", 48, 16, Checker);
  b.Frame(gamma, "g1.gif", 48, 16, Ring);
  plans.push_back(gamma);

  // A Japanese folder name with a space; extensions in both cases; bouncing, three of them.
  FolderPlan kana = Named("キャラ 五");
  std::filesystem::create_directories(root / kana.name);
  b.Frame(kana, "k0.BMP", 64, 64, Ring);
  b.Frame(kana, "k1.gif", 64, 64, Block);
  b.Frame(kana, "k2.Ico", 60, 64, Diagonal(7));
  b.Frame(kana, "k3.bmp", 64, 60, Checker);
  kana.settingsAtStart = true;
  WriteCharSetting(programFolder, kana.name, "Char", "Count", "3");
  WriteCharSetting(programFolder, kana.name, "Move", "Mode", "跳ねる");
  WriteCharSetting(programFolder, kana.name, "Location", "Mode", "乱数");
  plans.push_back(kana);

  WriteAppSetting(programFolder, "Setting", "Folder", first);
  return plans;
}

}  // namespace wisplet::soak
