// Code page 932 conversion on Windows, through the system's own table. Strict both ways, so
// that text the code page cannot hold fails here exactly where iconv fails on Linux.
#include <windows.h>

#include <climits>

#include "platform/host/codepage.h"

namespace wisplet::host {
namespace {

constexpr UINT kCodePage932 = 932;

// Windows passes the single bytes 0x80, 0xA0 and 0xFD to 0xFF through as U+0080 and private
// use characters, where Microsoft's published code page (and iconv with it) has no character
// at all. They are refused, so a file reads the same on every system.
bool HasUnassignedSingleByte(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC)) {
      ++i;  // a lead byte: its trail byte is the converter's to check
    } else if (byte == 0x80 || byte == 0xA0 || byte >= 0xFD) {
      return true;
    }
  }
  return false;
}

// Code page 932 to UTF-16; invalid or incomplete sequences fail instead of becoming U+30FB.
std::optional<std::wstring> Cp932ToUtf16(std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  if (HasUnassignedSingleByte(bytes)) return std::nullopt;
  if (bytes.size() > INT_MAX) return std::nullopt;
  const int n = static_cast<int>(bytes.size());
  const int length =
      MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  if (MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, bytes.data(), n, out.data(),
                          length) != length) {
    return std::nullopt;
  }
  return out;
}

std::optional<std::wstring> Utf8ToUtf16(std::string_view utf8) {
  if (utf8.empty()) return std::wstring();
  if (utf8.size() > INT_MAX) return std::nullopt;
  const int n = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, nullptr, 0);
  if (length <= 0) return std::nullopt;
  std::wstring out(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, out.data(), length);
  return out;
}

std::optional<std::string> Utf16ToUtf8(std::wstring_view utf16) {
  if (utf16.empty()) return std::string();
  const int n = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), n, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), n, out.data(), length, nullptr,
                      nullptr);
  return out;
}

}  // namespace

std::optional<std::string> Cp932ToUtf8(std::string_view bytes) {
  auto utf16 = Cp932ToUtf16(bytes);
  if (!utf16) return std::nullopt;
  return Utf16ToUtf8(*utf16);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  auto utf16 = Utf8ToUtf16(utf8);
  if (!utf16) return std::nullopt;
  if (utf16->empty()) return std::string();
  const int n = static_cast<int>(utf16->size());
  // Without best fit, a character the code page lacks becomes the default character and sets
  // usedDefault, which is how "cannot hold" is told apart from a stored '?'.
  BOOL usedDefault = FALSE;
  const int length = WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, utf16->data(), n,
                                         nullptr, 0, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  usedDefault = FALSE;
  WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, utf16->data(), n, out.data(), length,
                      nullptr, &usedDefault);
  if (usedDefault) return std::nullopt;
  // Some characters still map one way only (several code points share one byte pair); the
  // round trip refuses them, as the Linux converter's check does, so a value is either stored
  // exactly or not at all.
  auto back = Cp932ToUtf16(out);
  if (!back || *back != *utf16) return std::nullopt;
  return out;
}

}  // namespace wisplet::host
