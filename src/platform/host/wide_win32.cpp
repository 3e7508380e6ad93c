// UTF-8 to and from UTF-16 through the system's converter.
#include "platform/host/wide_win32.h"

#include <windows.h>

#include <climits>

namespace wisplet::host {

std::wstring Widen(std::string_view utf8) {
  // The converter counts in int and treats a length of zero as an error, so both cases end here
  // with an empty string.
  if (utf8.empty() || utf8.size() > INT_MAX) return std::wstring();
  const int n = static_cast<int>(utf8.size());
  // With no output buffer this call only measures; the second one fills. The explicit length means
  // no terminating null is counted.
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), n, out.data(), length);
  return out;
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty() || utf16.size() > INT_MAX) return std::string();
  const int n = static_cast<int>(utf16.size());
  // One unit such as U+3042 measures as three bytes. For CP_UTF8 the last two arguments must be
  // null.
  const int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), n, out.data(), length, nullptr, nullptr);
  return out;
}

}  // namespace wisplet::host
