// The upper-cased comparison of folder names, shared by the folder listings of every system.
#include "platform/host/folder_order.h"

#include <cstddef>
#include <cstdint>

namespace wisplet::host {
namespace {

// Reads the code point at text[pos], moving pos past it. An invalid byte comes back alone as
// 0xDC00 + its value, a surrogate no valid UTF-8 decodes to.
char32_t NextCodePoint(std::string_view text, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  std::size_t length = 0;
  char32_t value = 0;
  char32_t least = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  }
  bool valid = length > 0 && pos + length <= text.size();
  for (std::size_t i = 1; valid && i < length; ++i) {
    valid = (byte(pos + i) & 0xC0) == 0x80;
    value = (value << 6) | (byte(pos + i) & 0x3F);
  }
  valid = valid && value >= least && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
  if (!valid) {
    ++pos;
    return 0xDC00 + lead;
  }
  pos += length;
  return value;
}

// The UTF-16 code units of a name, one at a time.
class Units {
 public:
  explicit Units(std::string_view text) : text_(text) {}
  bool Done() const { return pending_ == 0 && pos_ >= text_.size(); }
  char16_t Next() {
    if (pending_ != 0) {
      const char16_t unit = pending_;
      pending_ = 0;
      return unit;
    }
    const char32_t c = NextCodePoint(text_, pos_);
    if (c < 0x10000) return static_cast<char16_t>(c);
    pending_ = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    return static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
  }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  char16_t pending_ = 0;  // the low surrogate still to come, if any
};

}  // namespace

bool FolderNameBefore(std::string_view a, std::string_view b) {
  Units ua(a), ub(b);
  while (!ua.Done() && !ub.Done()) {
    const char16_t ca = UpperCaseUnit(ua.Next());
    const char16_t cb = UpperCaseUnit(ub.Next());
    if (ca != cb) return ca < cb;
  }
  if (ua.Done() != ub.Done()) return ua.Done();
  return a < b;
}

}  // namespace wisplet::host
