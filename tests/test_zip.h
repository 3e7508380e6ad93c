// ZIP archives made by the tests byte for byte (stored entries), so that a test decides every
// name byte, flag and file kind an archive claims, hostile ones included.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wisplet::testing {

struct ZipEntry {
  std::string name;  // the name's bytes as stored
  std::string data;
  bool utf8Flag = false;     // the flag that marks the name as UTF-8
  std::string unicodePath;   // an Info-ZIP Unicode Path field with this UTF-8 name, if any
  std::uint32_t unixMode = 0;  // a Unix file mode (made on Unix); 0: made on Windows
  std::optional<std::uint32_t> crc;  // a CRC-32 claimed instead of the data's own
  bool deflated = false;             // data is a deflate stream (method 8), not stored bytes
  std::optional<std::uint32_t> declaredSize;  // the unpacked size claimed, if not data's size
};

inline ZipEntry ZipFile(std::string name, std::string data = "frame") {
  ZipEntry entry;
  entry.name = std::move(name);
  entry.data = std::move(data);
  return entry;
}
// A folder entry: its name ends in "/".
inline ZipEntry ZipFolder(std::string name) { return ZipFile(std::move(name) + "/", ""); }
inline ZipEntry ZipLink(std::string name, std::string target) {
  ZipEntry entry = ZipFile(std::move(name), std::move(target));
  entry.unixMode = 0120777;
  return entry;
}
// An entry made on Unix with a mode of the test's choice (a device, a pipe).
inline ZipEntry ZipOfMode(std::string name, std::uint32_t unixMode) {
  ZipEntry entry = ZipFile(std::move(name), "");
  entry.unixMode = unixMode;
  return entry;
}
// An entry whose name the archive marks as UTF-8.
inline ZipEntry ZipUtf8(std::string name) {
  ZipEntry entry = ZipFile(std::move(name));
  entry.utf8Flag = true;
  return entry;
}

// A deflated entry that unpacks to bytes zero bytes, in a stream of about a fiftieth of that,
// declaring its true size unless told otherwise.
ZipEntry ZipZeros(std::string name, std::uint32_t bytes);

std::string MakeZip(const std::vector<ZipEntry>& entries);

// Writes the archive to path.
void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries);

}  // namespace wisplet::testing
