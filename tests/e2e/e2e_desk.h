// What a person sees and does on a test desktop, apart from any test framework: the program's
// windows told apart (the badge, the characters, the rest), input sent with xdotool, and the
// badge's menu driven with the keyboard, each key seen to take effect before the next.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "e2e_probe.h"
#include "e2e_program.h"

namespace wisplet::e2e {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Menu places, as indexes among the entries that the arrow keys stop on (separators are
// skipped): the top level is 設定, お気に入り, バージョン情報, 終了.
namespace menu {
inline std::vector<int> Count(int i) { return {0, 0, i}; }     // 1, 3, 5
inline std::vector<int> Location(int i) { return {0, 1, i}; }  // 中央, 乱数
inline std::vector<int> Motion(int i) { return {0, 2, i}; }    // 静止, 直線, 浮遊, 跳ねる
inline std::vector<int> Speed(int i) { return {0, 3, i}; }     // 遅い, 普通, 速い
inline std::vector<int> Favourite(int i) { return {1, i}; }
inline const std::vector<int> kVersion = {2};
inline const std::vector<int> kExit = {3};
}  // namespace menu

// Polls until done() holds or the time is up; tells whether it held.
bool WaitUntil(const std::function<bool()>& done, milliseconds limit);

// Where the badge stands on the root, and its side in pixels: 240 twips square, 16 pixels
// at 96 DPI, more at a higher DPI or drawing scale.
struct BadgePlace {
  int x = 0, y = 0;
  int side = 16;
  bool Holds(const TopWindow& w) const {
    return w.x == x && w.y == y && w.width == side && w.height == side;
  }
};

// How a key pressed on an open menu went.
enum class MenuKey {
  Taken,           // the menus changed after the first press
  TakenOnRetry,    // they changed only after the key was pressed again: one or two steps
  NotTaken,        // they did not change at all
};

// Of a walk through the menu: how its keys went, the first that was not taken plainly.
struct MenuWalk {
  MenuKey result = MenuKey::Taken;
  std::string key;  // the key that was retried or not taken
};

class Desk {
 public:
  // The badge place is read at every call, so that its owner may move it.
  Desk(const Probe& probe, std::string display, const Launcher& launcher,
       const BadgePlace& badge);

  // The mapped badge-sized window at the badge's place.
  std::optional<TopWindow> Badge() const;
  // The mapped windows of the program with a character's size (frame 0's).
  std::vector<TopWindow> Characters(int width, int height) const;
  // Waits for exactly count characters of that size, after the start or a respawn; none of
  // them may be one of those replaced (Wine takes the old windows down one by one). A limit
  // of 0 is the launcher's start limit.
  std::vector<TopWindow> WaitForCharacters(std::size_t count, int width, int height,
                                           milliseconds limit = milliseconds(0),
                                           const std::vector<TopWindow>& replaced = {}) const;
  // Mapped program windows that are neither the badge nor of the given character size: the
  // menus, the version dialog, message boxes.
  std::vector<TopWindow> OtherWindows(int characterWidth, int characterHeight) const;

  // Runs xdotool on the display; whether it succeeded.
  bool Xdotool(const std::vector<std::string>& arguments) const;
  // Right-clicks the badge and waits for the menu; false when none opened.
  bool OpenMenu(int characterWidth, int characterHeight, milliseconds limit) const;
  // Presses a key on an open menu and waits for the menus to show it (a new selection, a
  // submenu); a key the menu was not yet ready for is pressed again.
  MenuKey PressOnMenu(const std::string& key, int characterWidth, int characterHeight) const;
  // On an open menu, selects the item at path (indexes among the entries the arrow keys stop
  // on): Down selects the first entry of the top level, Right opens a submenu with its first
  // entry selected, further Downs walk on. Stops at the first key not taken.
  MenuWalk WalkMenu(const std::vector<int>& path, int characterWidth, int characterHeight) const;
  // Presses Return on the selected item and waits for the menus to go; whether they went.
  bool ChooseSelected(int characterWidth, int characterHeight) const;
  // Closes the open menus with Escape, which chooses nothing; whether they went.
  bool CloseMenus(int characterWidth, int characterHeight) const;

 private:
  std::string MenuLook(int characterWidth, int characterHeight) const;
  // Waits until the menus look the same twice in a row: they have finished painting.
  void SettleMenus(int characterWidth, int characterHeight) const;
  bool MenusOpen(int characterWidth, int characterHeight) const {
    return !OtherWindows(characterWidth, characterHeight).empty();
  }

  const Probe& probe_;
  std::string display_;
  const Launcher& launcher_;
  const BadgePlace& badge_;
};

}  // namespace wisplet::e2e
