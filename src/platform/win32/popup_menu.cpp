// The popup menu with TrackPopupMenu: check marks, submenus and separators as the program
// lays them out; the menu's own modal loop keeps dispatching timers while it is open.
#include "platform/win32/popup_menu.h"

#include "platform/host/wide_win32.h"

namespace wisplet::win32 {
namespace {

void AppendEntries(HMENU menu, const std::vector<platform::MenuEntry>& entries,
                   std::vector<int>& commandOf) {
  for (const platform::MenuEntry& entry : entries) {
    const std::wstring caption = host::Widen(entry.caption);
    const UINT checked = entry.checked ? MF_CHECKED : MF_UNCHECKED;
    switch (entry.kind) {
      case platform::MenuEntry::Kind::Separator:
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        break;
      case platform::MenuEntry::Kind::Submenu: {
        HMENU submenu = CreatePopupMenu();
        AppendEntries(submenu, entry.children, commandOf);
        // The parent menu owns the submenu and destroys it with itself.
        AppendMenuW(menu, MF_POPUP | MF_STRING | checked, reinterpret_cast<UINT_PTR>(submenu),
                    caption.c_str());
        break;
      }
      case platform::MenuEntry::Kind::Command:
        // Native numbers start at 1: TrackPopupMenu reports 0 for "nothing chosen", and the
        // program's own numbers may include 0.
        commandOf.push_back(entry.command);
        AppendMenuW(menu, MF_STRING | checked, commandOf.size(), caption.c_str());
        break;
    }
  }
}

}  // namespace

HMENU BuildPopupMenu(const std::vector<platform::MenuEntry>& entries, std::vector<int>& commandOf) {
  commandOf.clear();
  HMENU menu = CreatePopupMenu();
  if (menu != nullptr) AppendEntries(menu, entries, commandOf);
  return menu;
}

std::optional<int> TrackPopupMenuAtCursor(const std::vector<platform::MenuEntry>& entries,
                                          HWND owner) {
  std::vector<int> commandOf;
  HMENU menu = BuildPopupMenu(entries, commandOf);
  if (menu == nullptr) return std::nullopt;
  POINT at{};
  GetCursorPos(&at);
  // The owner must be the foreground window, or a click elsewhere would not close the menu.
  SetForegroundWindow(owner);
  const UINT chosen = static_cast<UINT>(TrackPopupMenu(
      menu, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, owner,
      nullptr));
  PostMessageW(owner, WM_NULL, 0, 0);
  DestroyMenu(menu);
  if (chosen == 0 || chosen > commandOf.size()) return std::nullopt;
  return commandOf[chosen - 1];
}

}  // namespace wisplet::win32
