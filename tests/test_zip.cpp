// The tests' ZIP writer: local headers, the central directory and its end record, no
// compression, CRC-32 computed here.
#include "test_zip.h"

#include <fstream>
#include <stdexcept>

namespace wisplet::testing {
namespace {

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

std::string ExtraField(const ZipEntry& entry) {
  std::string extra;
  if (entry.unicodePath.empty()) return extra;
  Put16(extra, 0x7075);
  Put16(extra, static_cast<std::uint32_t>(5 + entry.unicodePath.size()));
  extra += '\x01';
  Put32(extra, Crc32(entry.name));
  extra += entry.unicodePath;
  return extra;
}

}  // namespace

std::string MakeZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  constexpr std::uint32_t kDosTime = 0, kDosDate = (40u << 9) | (1u << 5) | 1u;  // 2020-01-01
  for (const ZipEntry& entry : entries) {
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::string extra = ExtraField(entry);
    const std::uint32_t flags = entry.utf8Flag ? 0x0800 : 0;
    const std::uint32_t crc = Crc32(entry.data);
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    const auto common = [&](std::string& header) {
      Put16(header, 20);  // version needed
      Put16(header, flags);
      Put16(header, 0);  // stored
      Put16(header, kDosTime);
      Put16(header, kDosDate);
      Put32(header, crc);
      Put32(header, size);
      Put32(header, size);
      Put16(header, static_cast<std::uint32_t>(entry.name.size()));
      Put16(header, static_cast<std::uint32_t>(extra.size()));
    };
    Put32(out, 0x04034b50);
    common(out);
    out += entry.name + extra + entry.data;

    Put32(central, 0x02014b50);
    Put16(central, (entry.unixMode != 0 ? 3u << 8 : 0u) | 20u);  // made by: Unix or MS-DOS
    common(central);
    Put16(central, 0);  // comment
    Put16(central, 0);  // disk
    Put16(central, 0);  // internal attributes
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    Put32(central, entry.unixMode != 0 ? entry.unixMode << 16 : (folder ? 0x10u : 0x20u));
    Put32(central, offset);
    central += entry.name + extra;
  }
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put16(out, static_cast<std::uint32_t>(entries.size()));
  Put32(out, static_cast<std::uint32_t>(central.size()));
  Put32(out, centralOffset);
  Put16(out, 0);
  return out;
}

void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  const std::string bytes = MakeZip(entries);
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace wisplet::testing
