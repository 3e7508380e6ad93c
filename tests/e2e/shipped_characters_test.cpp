// The characters that ship with the program, on a desktop: five of them drifting about, cut
// to their outlines, and a screenshot of it left in the build folder for people to judge.
#include <fstream>
#include <thread>

#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

class ShippedCharactersTest : public DesktopTest {};

TEST_F(ShippedCharactersTest, ShowOnTheDesktopCutToTheirOutlines) {
  const std::filesystem::path shipped = BuiltProgramFolder();
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(shipped))
    if (entry.is_directory()) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  ASSERT_FALSE(names.empty()) << "no character folder beside " << shipped;
  for (const std::string& name : names) Folder().CopyFolderFrom(shipped / name, name);
  // The copies may carry settings from a run of the ready folder: these ones decide.
  Folder().WriteSettings(names[0] + "/WISPLET.ini", {{"Char", "Count", "5"},
                                                      {"Move", "Mode", "浮遊"},
                                                      {"Location", "Mode", "乱数"},
                                                      {"Anim", "Mode", "普通"}});
  Folder().WriteSettings("WISPLET.ini", {{"Setting", "Folder", names[0]}});
  X().PaintDesktop(0x3A6EA5);
  StartProgram();

  std::vector<TopWindow> characters;
  ASSERT_TRUE(WaitUntil(
      [&] {
        characters = OtherWindows(16, 16);
        return characters.size() == 5;
      },
      Launch().StartLimit()))
      << characters.size() << " characters";
  std::this_thread::sleep_for(milliseconds(1500));

  X().Grab();
  const Screenshot shot = X().Capture();
  std::vector<Mask> shapes;
  std::vector<std::optional<Place>> places;
  for (const TopWindow& w : characters) {
    shapes.push_back(X().ShapeMask(w.id, w.width, w.height));
    places.push_back(X().PlaceOf(w.id));
  }
  X().Ungrab();
  ASSERT_FALSE(shot.pixels.empty());
  const std::filesystem::path file = OutputFolder() / "wisplet-e2e-screenshot.png";
  const std::vector<std::uint8_t> png = EncodePng(shot.width, shot.height, shot.pixels);
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  std::cout << "screenshot: " << file.string() << "\n";

  for (std::size_t i = 0; i < characters.size(); ++i) {
    SCOPED_TRACE("character " + std::to_string(i + 1));
    ASSERT_TRUE(places[i].has_value());
    const Mask& shape = shapes[i];
    // Cut to an outline: neither empty nor the whole rectangle, the corner always cut away.
    EXPECT_GT(shape.Count(), shape.Width() * shape.Height() / 10);
    EXPECT_LT(shape.Count(), shape.Width() * shape.Height());
    EXPECT_FALSE(shape.At(0, 0));
    // The picture, not the desktop, fills the shape wherever it lies on the screen.
    int inside = 0, desktop = 0;
    for (int y = 0; y < shape.Height(); ++y)
      for (int x = 0; x < shape.Width(); ++x) {
        const int sx = places[i]->x + x, sy = places[i]->y + y;
        if (!shape.At(x, y) || sx < 0 || sy < 0 || sx >= shot.width || sy >= shot.height) continue;
        ++inside;
        if (shot.At(sx, sy) == 0x3A6EA5u) ++desktop;
      }
    EXPECT_LT(desktop, inside / 20 + 1) << "the desktop shows through the character";
  }
}

}  // namespace
}  // namespace wisplet::e2e
