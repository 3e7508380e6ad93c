// The drawing module's side of platform/drawn/drawing.h: its menus, dialogs and title strips
// behind that interface. The shared object answers this Library from its entry point; a test
// that links the module in takes it directly, and may look at the drawn things inside.
#pragma once

#include <memory>

#include "platform/drawn/dialog_view.h"
#include "platform/drawn/drawing.h"
#include "platform/drawn/menu.h"
#include "platform/drawn/text.h"
#include "platform/drawn/title_strip.h"

namespace wisplet::platform::drawn {

const drawing::Library& Library();

// What the interface's objects are inside, for tests that link the module in.
const Text& TextOf(const drawing::Drawing& drawing);
Menu& MenuOf(drawing::Menu& menu);
DialogView& ViewOf(drawing::Dialog& dialog);

}  // namespace wisplet::platform::drawn
