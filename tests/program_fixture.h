// A program on the fake window system in a temporary program folder, with helpers to add
// character folders whose frames the fake decodes, and a scripted random generator.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/program.h"
#include "core/settings.h"
#include "platform/fake/fake_platform.h"
#include "window/frm_view.h"

namespace wisplet::testing {

inline constexpr std::uint32_t kKey = 0x00FF00FF;   // magenta background
inline constexpr std::uint32_t kInk = 0x00202020;

// A picture of width x height pixels of the key colour with a filled rectangle of ink.
inline std::vector<std::uint32_t> Picture(int width, int height, int left, int top, int right,
                                          int bottom) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) * height, kKey);
  for (int y = top; y < bottom; ++y) {
    for (int x = left; x < right; ++x) pixels[static_cast<std::size_t>(y) * width + x] = kInk;
  }
  return pixels;
}

// A generator that hands out the numbers a test scripts, then a fixed filler, and counts the
// reseeds and draws.
class ScriptedRandom : public RandomSource {
 public:
  void Reseed(std::uint64_t) override { ++reseeds; }
  float Next() override {
    ++draws;
    if (values.empty()) return filler;
    const float v = values.front();
    values.pop_front();
    return v;
  }
  std::deque<float> values;
  float filler = 0.5f;
  int reseeds = 0;
  int draws = 0;
};

class TempFolder {
 public:
  TempFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "wisplet-test-XXXXXX").string();
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
#ifdef _WIN32
    static int counter = 0;
    path_ = std::filesystem::temp_directory_path() /
            ("wisplet-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + std::to_string(++counter));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
#else
    path_ = mkdtemp(buffer.data());
#endif
  }
  ~TempFolder() {
    std::error_code ec;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string Path() const { return path_.string(); }
  std::filesystem::path Fs() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

inline std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ProgramTest : public ::testing::Test {
 protected:
  ProgramTest() {
    fake.SetProgramFolder(dir.Path());
    fake.SetScreenPixels(1024, 768);  // 15360 x 11520 twips
    fake.SetSystemMetric(platform::SM_CYFULLSCREEN, 700);
    fake.SetSystemMetric(platform::SM_CYCAPTION, 20);
  }

  // A character folder with one file per picture; the fake decodes each file's path.
  void AddFolder(const std::string& name, const std::vector<std::string>& files = {},
                 int width = 32, int height = 32) {
    std::filesystem::create_directories(dir.Fs() / name);
    for (const std::string& file : files) {
      AddFrame(name, file, width, height, Picture(width, height, 4, 4, width - 4, height - 4));
    }
  }

  void AddFrame(const std::string& folder, const std::string& file, int width, int height,
                std::vector<std::uint32_t> pixels) {
    const std::filesystem::path path = dir.Fs() / folder / file;
    WriteFile(path, "frame");
    fake.RegisterPicture(path.string(), width, height, std::move(pixels));
  }

  std::filesystem::path CharIni(const std::string& folder) const {
    return dir.Fs() / folder / "WISPLET.ini";
  }
  std::filesystem::path AppIni() const { return dir.Fs() / "WISPLET.ini"; }

  std::string AppSetting(const std::string& section, const std::string& key) {
    return ReadAppSetting(dir.Path(), section, key);
  }
  std::string CharSetting(const std::string& folder, const std::string& section,
                          const std::string& key) {
    return ReadCharSetting(dir.Path(), folder, section, key);
  }
  void SetCharSetting(const std::string& folder, const std::string& section,
                      const std::string& key, const std::string& value) {
    WriteCharSetting(dir.Path(), folder, section, key, value);
  }

  // Creates the program, with a scripted generator when scripted is set.
  Program& Make(bool scripted = false) {
    std::unique_ptr<RandomSource> generator;
    if (scripted) {
      auto owned = std::make_unique<ScriptedRandom>();
      random = owned.get();
      generator = std::move(owned);
    }
    program = std::make_unique<Program>(fake, std::move(generator));
    return *program;
  }

  // Runs start-up; true if the program ended during it.
  bool Start(bool scripted = false) {
    if (!program) Make(scripted);
    return fake.Run([&] { program->Start(); });
  }

  frmView& View(int number) { return *program->gViews.at(static_cast<std::size_t>(number) - 1); }
  const fake::FakeWindow& ViewWindow(int number) { return *fake.Window(View(number).hwnd()); }

  // Chooses a command from the menu opened by a right press on the handle.
  bool Choose(int command) {
    fake.onMenu = [command](const std::vector<platform::MenuEntry>&) { return command; };
    const bool ended = fake.Run([&] { fake.PressMouse(program->frmControl.hwnd, platform::kButtonRight); });
    fake.onMenu = nullptr;
    return ended;
  }

  TempFolder dir;
  fake::FakePlatform fake;
  std::unique_ptr<Program> program;
  ScriptedRandom* random = nullptr;
};

}  // namespace wisplet::testing
