// The Windows headers as the win32 backend includes them: after the platform interface, whose
// names (SM_CYCAPTION, CreateWindow, CreateDialog) windows.h would otherwise turn into macros.
#pragma once

#include "platform/platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#undef CreateWindow
#undef CreateDialog
