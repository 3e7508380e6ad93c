// A message box centred on the primary monitor, wherever the pointer or the last active window
// of the program is.
#pragma once

#include "platform/win32/win32_api.h"

namespace wisplet::win32 {

int MessageBoxOnPrimary(const wchar_t* text, const wchar_t* title, UINT flags);

}  // namespace wisplet::win32
