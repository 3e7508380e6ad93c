// The upper case of a UTF-16 code unit on Linux: the C library's Unicode case mapping.
#include <locale.h>
#include <wctype.h>

#include "platform/host/folder_order.h"

namespace wisplet::host {

char16_t UpperCaseUnit(char16_t unit) {
  if (unit < 0x80) return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
  if (unit >= 0xD800 && unit <= 0xDFFF) return unit;  // half of a pair: no case of its own
  // The mapping of the language-neutral UTF-8 locale, whatever the user's locale is (glibc
  // builds it in). Made once; it is never changed.
  static const locale_t neutral = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  if (neutral == static_cast<locale_t>(0)) return unit;
  const wint_t upper = towupper_l(static_cast<wint_t>(unit), neutral);
  return upper <= 0xFFFF ? static_cast<char16_t>(upper) : unit;
}

}  // namespace wisplet::host
