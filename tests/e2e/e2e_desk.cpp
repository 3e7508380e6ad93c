// The desktop as a person sees and drives it: windows told apart, xdotool, the menu's keys.
#include "e2e_desk.h"

#include <algorithm>
#include <set>
#include <thread>

#include "e2e_process.h"

namespace wisplet::e2e {

bool WaitUntil(const std::function<bool()>& done, milliseconds limit) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

Desk::Desk(const Probe& probe, std::string display, const Launcher& launcher,
           const BadgePlace& badge)
    : probe_(probe), display_(std::move(display)), launcher_(launcher), badge_(badge) {}

std::optional<TopWindow> Desk::Badge() const {
  for (const TopWindow& w : probe_.ProgramWindows())
    if (w.mapped && badge_.Holds(w)) return w;
  return std::nullopt;
}

std::vector<TopWindow> Desk::Characters(int width, int height) const {
  std::vector<TopWindow> found;
  for (const TopWindow& w : probe_.ProgramWindows())
    if (w.mapped && w.width == width && w.height == height) found.push_back(w);
  return found;
}

std::vector<TopWindow> Desk::WaitForCharacters(std::size_t count, int width, int height,
                                               milliseconds limit,
                                               const std::vector<TopWindow>& replaced) const {
  if (limit == milliseconds(0)) limit = launcher_.StartLimit();
  std::vector<TopWindow> found;
  // A window counts once it is shaped: Wine maps a window before it takes its region.
  const Mask whole = Mask::FromRects(width, height, {{0, 0, width, height}});
  WaitUntil(
      [&] {
        found = Characters(width, height);
        return found.size() == count &&
               std::all_of(found.begin(), found.end(), [&](const TopWindow& w) {
                 return std::none_of(replaced.begin(), replaced.end(),
                                     [&](const TopWindow& old) { return old.id == w.id; }) &&
                        !(probe_.ShapeMask(w.id, width, height) == whole);
               });
      },
      limit);
  return found;
}

std::vector<TopWindow> Desk::OtherWindows(int characterWidth, int characterHeight) const {
  std::vector<TopWindow> found;
  for (const TopWindow& w : probe_.ProgramWindows()) {
    if (!w.mapped) continue;
    if (badge_.Holds(w)) continue;
    if (w.width == characterWidth && w.height == characterHeight) continue;
    found.push_back(w);
  }
  return found;
}

bool Desk::Xdotool(const std::vector<std::string>& arguments) const {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  testsupport::SpawnOptions options;
  options.environment = {"DISPLAY=" + display_};
  return Run(argv, options);
}

bool Desk::OpenMenu(int characterWidth, int characterHeight, milliseconds limit) const {
  limit = launcher_.Patience(limit);
  const std::size_t before = OtherWindows(characterWidth, characterHeight).size();
  Xdotool({"mousemove", std::to_string(badge_.x + 5), std::to_string(badge_.y + 5), "click",
           "3"});
  const bool opened = WaitUntil(
      [&] { return OtherWindows(characterWidth, characterHeight).size() > before; }, limit);
  // The menu takes keys once it has its grab, a moment after it is mapped.
  if (opened) std::this_thread::sleep_for(milliseconds(launcher_.UnderWine() ? 400 : 150));
  return opened;
}

std::string Desk::MenuLook(int characterWidth, int characterHeight) const {
  std::string look;
  for (const TopWindow& w : OtherWindows(characterWidth, characterHeight))
    look += std::to_string(w.id) + ":" + probe_.WindowPixels(w.id, w.width, w.height);
  return look;
}

void Desk::SettleMenus(int characterWidth, int characterHeight) const {
  const milliseconds step(launcher_.UnderWine() ? 150 : 40);
  std::string now = MenuLook(characterWidth, characterHeight);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(step);
    std::string later = MenuLook(characterWidth, characterHeight);
    if (later == now) return;
    now = std::move(later);
  }
}

MenuKey Desk::PressOnMenu(const std::string& key, int characterWidth, int characterHeight) const {
  const std::string before = MenuLook(characterWidth, characterHeight);
  // Wine's menus now and then drop a key that comes while they repaint.
  const int attempts = launcher_.UnderWine() ? 3 : 2;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    Xdotool({"key", key});
    if (WaitUntil([&] { return MenuLook(characterWidth, characterHeight) != before; },
                  launcher_.Patience(milliseconds(attempt == 0 ? 1000 : 1500)))) {
      // Let the menus finish painting, so that the next key's change is its own.
      SettleMenus(characterWidth, characterHeight);
      return attempt == 0 ? MenuKey::Taken : MenuKey::TakenOnRetry;
    }
  }
  return MenuKey::NotTaken;
}

MenuWalk Desk::WalkMenu(const std::vector<int>& path, int characterWidth,
                        int characterHeight) const {
  MenuWalk walk;
  // The menu finishes its first painting before the first key, so that no change but a key's
  // is taken for one.
  SettleMenus(characterWidth, characterHeight);
  const auto press = [&](const std::string& key) {
    const MenuKey result = PressOnMenu(key, characterWidth, characterHeight);
    if (result != MenuKey::Taken && walk.result == MenuKey::Taken) {
      walk.result = result;
      walk.key = key;
    }
    return result != MenuKey::NotTaken;
  };
  if (!press("Down")) return walk;
  for (std::size_t level = 0; level < path.size(); ++level) {
    for (int i = 0; i < path[level]; ++i)
      if (!press("Down")) return walk;
    if (level + 1 < path.size() && !press("Right")) return walk;
  }
  return walk;
}

bool Desk::ChooseSelected(int characterWidth, int characterHeight) const {
  std::set<xcb_window_t> menus;
  for (const TopWindow& w : OtherWindows(characterWidth, characterHeight)) menus.insert(w.id);
  const auto menusGone = [&] {
    for (const TopWindow& w : OtherWindows(characterWidth, characterHeight))
      if (menus.count(w.id) != 0) return false;
    return true;
  };
  // Wine's menus, like their arrow keys, now and then drop a Return that comes while they
  // repaint on a busy machine; the menu then stays open with the same item selected.
  const int attempts = launcher_.UnderWine() ? 3 : 1;
  for (int attempt = 0; attempt < attempts; ++attempt) {
    Xdotool({"key", "Return"});
    if (WaitUntil(menusGone, launcher_.Patience(milliseconds(3000)))) return true;
  }
  return false;
}

bool Desk::CloseMenus(int characterWidth, int characterHeight) const {
  // Each Escape closes the innermost menu; the deepest walk opens two.
  for (int i = 0; i < 6 && MenusOpen(characterWidth, characterHeight); ++i) {
    const std::string before = MenuLook(characterWidth, characterHeight);
    Xdotool({"key", "Escape"});
    WaitUntil([&] { return MenuLook(characterWidth, characterHeight) != before; },
              launcher_.Patience(milliseconds(1000)));
  }
  return !MenusOpen(characterWidth, characterHeight);
}

}  // namespace wisplet::e2e
