// The Linux program's lines on its terminal.
#include "platform/host/terminal.h"

#include <cstdio>

namespace wisplet::host {
namespace {

// Escapes the text itself, so callers pass names as they are. The flush puts the line out at once,
// which keeps stdout and stderr in step when stdout is buffered.
void Print(std::FILE* stream, std::string_view text) {
  const std::string line = "wisplet: " + OneLine(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stream);
  std::fflush(stream);
}

}  // namespace

void Say(std::string_view text) { Print(stdout, text); }
void Complain(std::string_view text) { Print(stderr, text); }

std::string OneLine(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass unchanged, so UTF-8 names stay readable.
    if (b < 0x20 || b == 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", b);
      out += escape;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace wisplet::host
