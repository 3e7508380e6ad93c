// The Linux program keeps one X connection for everything: its characters, decoded from
// every file format, and the menu, which opens on that same connection.
#include <algorithm>

#include "e2e_characters.h"
#include "e2e_fixture.h"
#include "x_resources.h"

namespace wisplet::e2e {
namespace {

class OneConnectionTest : public DesktopTest {};

TEST_F(OneConnectionTest, TheMenuOpensOnTheCharactersConnection) {
  if (Launch().UnderWine()) GTEST_SKIP() << "the Windows build has no X connection";
  const XResources server(DisplayName());
  ASSERT_TRUE(server.Ok()) << "the X server has no X-Resource 1.2";
  // GIF, BMP and ICO frames, each with its own shape.
  Folder().AddCharacter("Alpha", AlphaFrames());
  Folder().WriteSettings("Alpha/WISPLET.ini", {{"Char", "Count", "3"}, {"Anim", "Mode", "速い"}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(3, 32, 32);
  ASSERT_EQ(characters.size(), 3u);
  // Every frame shows once: the shapes of all four files come and go.
  const auto changes = ShapeChanges(characters[0].id, 32, 32, milliseconds(800));
  std::vector<Mask> seen;
  for (const auto& [ms, shape] : changes)
    if (std::find(seen.begin(), seen.end(), shape) == seen.end()) seen.push_back(shape);
  EXPECT_EQ(seen.size(), AlphaFrames().size());

  const std::optional<ServerResources> before = server.Of(ProgramPid());
  ASSERT_TRUE(before.has_value());
  EXPECT_EQ(before->clients, 1);

  ASSERT_TRUE(OpenMenu(32, 32));
  const std::optional<ServerResources> open = server.Of(ProgramPid());
  ASSERT_TRUE(open.has_value());
  EXPECT_EQ(open->clients, 1) << "the menu opened a connection of its own";
  Xdotool({"key", "Escape"});
  EXPECT_TRUE(WaitUntil([&] { return OtherWindows(32, 32).empty(); }, milliseconds(3000)));
  // A command chosen in it reaches the program.
  Choose(menu::Count(0), 32, 32);
  EXPECT_EQ(WaitForCharacters(1, 32, 32, milliseconds(5000), characters).size(), 1u);
  EXPECT_TRUE(ProgramRunning());
}

}  // namespace
}  // namespace wisplet::e2e
