// UTF-8, the program's text, to and from UTF-16, the text of the Windows W functions.
#pragma once

#include <string>
#include <string_view>

namespace wisplet::host {

// Invalid UTF-8 or unpaired UTF-16 surrogates become U+FFFD; neither direction fails.
std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

}  // namespace wisplet::host
