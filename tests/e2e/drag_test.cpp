// Dragging a character with the left button: it follows the pointer, showing one frame
// throughout, while the other characters go on walking; a still character stays where it is
// dropped.
#include <thread>

#include "e2e_characters.h"
#include "e2e_fixture.h"

namespace wisplet::e2e {
namespace {

class DragTest : public DesktopTest {};

TEST_F(DragTest, MovesOneCharacterWhileTheOthersKeepMoving) {
  Folder().AddCharacter("Alpha", AlphaFrames());
  Folder().WriteSettings("Alpha/WISPLET.ini", {{"Char", "Count", "3"}, {"Move", "Mode", "直線"}});
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(3, 32, 32);
  ASSERT_EQ(characters.size(), 3u);

  // Aim at the middle of the core that every frame shares, then press on whichever
  // character is on top there.
  const std::optional<Place> aim = X().PlaceOf(characters[0].id);
  ASSERT_TRUE(aim.has_value());
  const int px = aim->x + 16, py = aim->y + 16;
  Xdotool({"mousemove", std::to_string(px), std::to_string(py)});
  const xcb_window_t dragged = X().WindowUnderPointer();
  std::vector<xcb_window_t> others;
  for (const TopWindow& w : characters)
    if (w.id != dragged) others.push_back(w.id);
  ASSERT_EQ(others.size(), 2u) << "the pointer is on no character";
  const std::optional<Place> start = X().PlaceOf(dragged);
  ASSERT_TRUE(start.has_value());

  Xdotool({"mousedown", "1"});
  std::this_thread::sleep_for(milliseconds(150));
  for (int step = 1; step <= 4; ++step) {
    Xdotool({"mousemove", std::to_string(px + 30 * step), std::to_string(py + 20 * step)});
    std::this_thread::sleep_for(milliseconds(40));
  }
  std::this_thread::sleep_for(milliseconds(200));

  // Held: the dragged one follows the pointer and nothing else moves or animates it.
  const Mask heldShape = X().ShapeMask(dragged, 32, 32);
  std::vector<xcb_window_t> watched = others;
  watched.push_back(dragged);
  const std::vector<Sample> held = Track(watched, milliseconds(700));
  ASSERT_FALSE(held.empty());
  const std::optional<Place> dropped = held.front().places[2];
  ASSERT_TRUE(dropped.has_value());
  // It may have walked a pixel between the look and the press.
  EXPECT_NEAR(dropped->x, start->x + 120, 2);
  EXPECT_NEAR(dropped->y, start->y + 80, 2);
  for (const Sample& s : held) EXPECT_EQ(s.places[2], dropped) << "at " << s.ms << " ms";
  EXPECT_EQ(X().ShapeMask(dragged, 32, 32), heldShape) << "the dragged character animated";
  for (std::size_t i = 0; i < others.size(); ++i)
    EXPECT_NE(held.front().places[i], held.back().places[i])
        << "character " << others[i] << " stopped during the drag";

  Xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(milliseconds(100));
  // A drag moves the window but not the walk's own position: the next tick puts the character
  // one step from where it stood before the drag, and it walks on from there.
  const std::vector<Sample> after = Track({dragged}, milliseconds(500));
  ASSERT_FALSE(after.empty());
  ASSERT_TRUE(after.front().places[0].has_value());
  EXPECT_NEAR(after.front().places[0]->x, start->x, 8);
  EXPECT_NEAR(after.front().places[0]->y, start->y, 8);
  EXPECT_NE(after.front().places[0], after.back().places[0]) << "it did not walk on";
}

TEST_F(DragTest, DroppedStillCharacterStaysWhereItWasDropped) {
  Folder().AddCharacter("Alpha", AlphaFrames());
  StartProgram();
  const std::vector<TopWindow> characters = WaitForCharacters(1, 32, 32);
  ASSERT_EQ(characters.size(), 1u);
  Xdotool({"mousemove", "528", "400", "mousedown", "1"});
  std::this_thread::sleep_for(milliseconds(150));
  Xdotool({"mousemove", "428", "300"});
  std::this_thread::sleep_for(milliseconds(50));
  Xdotool({"mousemove", "328", "200"});
  std::this_thread::sleep_for(milliseconds(150));
  Xdotool({"mouseup", "1"});
  std::this_thread::sleep_for(milliseconds(100));
  const std::vector<Sample> after = Track({characters[0].id}, milliseconds(500));
  ASSERT_FALSE(after.empty());
  for (const Sample& s : after) {
    ASSERT_TRUE(s.places[0].has_value());
    EXPECT_EQ(s.places[0]->x, 312) << "at " << s.ms << " ms";
    EXPECT_EQ(s.places[0]->y, 184) << "at " << s.ms << " ms";
  }
}

}  // namespace
}  // namespace wisplet::e2e
