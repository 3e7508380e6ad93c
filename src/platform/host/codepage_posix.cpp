// Code page 932 conversion on Linux, through glibc's iconv ("CP932", Microsoft's table); UTF-8
// is read without it.
#include "platform/host/codepage.h"

#include <iconv.h>

#include <cerrno>

#include "platform/host/utf8.h"

namespace wisplet::host {
namespace {

// One conversion with a descriptor of its own, so that nothing is shared between calls.
// Without a replacement it fails on an invalid or incomplete input sequence and on a character
// the target lacks. With one (bytes in the target encoding), each input byte that begins no
// character becomes that replacement, counted in replaced, and the conversion goes on after it.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input,
                                   std::string_view replacement = {},
                                   std::size_t* replaced = nullptr) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  // Neither direction more than triples the length (a half-width katakana byte becomes three
  // UTF-8 bytes); growing on E2BIG keeps this right should a converter differ.
  std::string out(input.size() * 3 + 16, '\0');
  char* in = const_cast<char*>(input.data());
  size_t inLeft = input.size();
  size_t used = 0;
  bool ok = true;
  while (inLeft > 0) {
    char* dst = out.data() + used;
    size_t outLeft = out.size() - used;
    size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    used = out.size() - outLeft;
    if (r == static_cast<size_t>(-1)) {
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      if (!replacement.empty() && (errno == EILSEQ || errno == EINVAL)) {
        if (out.size() - used < replacement.size()) out.resize(out.size() * 2 + replacement.size());
        out.replace(used, replacement.size(), replacement);
        used += replacement.size();
        ++in;
        --inLeft;
        ++*replaced;
        continue;
      }
      ok = false;  // EILSEQ, EINVAL: reported, not replaced
      break;
    }
    if (r != 0) {
      // A non-zero count means characters were converted irreversibly (substituted).
      ok = false;
      break;
    }
  }
  iconv_close(cd);
  if (!ok) return std::nullopt;
  out.resize(used);
  return out;
}

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// Bytes read as UTF-8, with U+FFFD for each byte that begins no character; by hand, as the
// system may have no converter to spare for it.
std::string Utf8Replacing(std::string_view bytes, std::size_t& replaced) {
  replaced = 0;
  std::string text;
  text.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8SequenceLength(bytes, i);
    if (n == 0) {
      text += kReplacement;
      ++replaced;
      ++i;
      continue;
    }
    text.append(bytes.substr(i, n));
    i += n;
  }
  return text;
}

// Bytes read as code page 932 the same way; nothing where the system has no converter for it.
std::optional<std::string> Cp932Replacing(std::string_view bytes, std::size_t& replaced) {
  replaced = 0;
  return Convert("UTF-8", "CP932", bytes, kReplacement, &replaced);
}

}  // namespace

std::optional<std::u32string> Utf8CodePoints(std::string_view utf8) {
  std::u32string points;
  points.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t n = Utf8SequenceLength(utf8, i);
    if (n == 0) return std::nullopt;
    points.push_back(Utf8CodePointAt(utf8, i, n));
    i += n;
  }
  return points;
}

std::optional<std::string> NameToUtf8(std::string_view name) {
  if (Utf8CodePoints(name)) return std::string(name);
  return Cp932ToUtf8(name);
}

std::string NameToUtf8Replacing(std::string_view name) {
  if (auto text = NameToUtf8(name)) return *text;
  std::size_t utf8Replaced = 0, cp932Replaced = 0;
  std::string asUtf8 = Utf8Replacing(name, utf8Replaced);
  std::optional<std::string> asCp932 = Cp932Replacing(name, cp932Replaced);
  return asCp932 && cp932Replaced < utf8Replaced ? *asCp932 : asUtf8;
}

std::optional<std::string> Cp932ToUtf8(std::string_view bytes) {
  // Code page 932's first half is ASCII: no converter needed there.
  if (IsAscii(bytes)) return std::string(bytes);
  return Convert("UTF-8", "CP932", bytes);
}

std::optional<std::string> Utf8ToCp932(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  auto cp932 = Convert("CP932", "UTF-8", utf8);
  if (!cp932) return std::nullopt;
  // glibc maps some characters one way only (U+2014 EM DASH becomes 0x815C, which reads back
  // as U+2015). Windows refuses those with WC_NO_BEST_FIT_CHARS; the round trip does the same
  // here, so a value is either stored exactly or not stored in code page 932 at all.
  auto back = Convert("UTF-8", "CP932", *cp932);
  if (!back || *back != utf8) return std::nullopt;
  return cp932;
}

}  // namespace wisplet::host
