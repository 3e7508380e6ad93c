// The upper case of a UTF-16 code unit on Windows: the system's language-neutral mapping.
#include <windows.h>

#include "platform/host/folder_order.h"

namespace wisplet::host {

char16_t UpperCaseUnit(char16_t unit) {
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;  // half of a pair: no case of its own
  wchar_t in = static_cast<wchar_t>(unit);
  wchar_t out = in;
  if (LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, &in, 1, &out, 1) != 1) return unit;
  return static_cast<char16_t>(out);
}

}  // namespace wisplet::host
