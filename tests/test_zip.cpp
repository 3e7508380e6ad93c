// The tests' ZIP writer: local headers, the central directory and its end record, no
// compression, CRC-32 computed here.
#include "test_zip.h"

#include <array>
#include <fstream>
#include <stdexcept>

namespace wisplet::testing {
namespace {

// CRC-32 by table, fast enough for the hundreds of megabytes that a large entry unpacks to.
std::uint32_t CrcStep(std::uint32_t crc, unsigned char byte) {
  // Built once, on the first call: t[i] is what eight shifts make of the byte i.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t i = 0; i < 256; ++i) {
      std::uint32_t c = i;
      // 0u - (c & 1u) is all ones when the low bit is set and 0 otherwise, so the polynomial is
      // mixed in without a branch. For c = 1 the first step gives 0 ^ 0xEDB88320.
      for (int bit = 0; bit < 8; ++bit) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
      t[i] = c;
    }
    return t;
  }();
  return table[(crc ^ byte) & 0xFFu] ^ (crc >> 8);
}

// CRC-32 starts from all ones and is inverted at the end, so an empty string gives 0.
std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) crc = CrcStep(crc, byte);
  return ~crc;
}

// Gives what Crc32 would for a string of count zero bytes, without holding that string in memory.
std::uint32_t Crc32OfZeros(std::uint32_t count) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::uint32_t i = 0; i < count; ++i) crc = CrcStep(crc, 0);
  return ~crc;
}

// ZIP numbers are stored low byte first: 0x7075 becomes the bytes 75 70. Bits above the sixteenth
// are dropped.
void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// The Info-ZIP Unicode path field: its id, the size of what follows, a version byte, the CRC of
// the plain name and the UTF-8 path. The 5 counts the version byte and the four CRC bytes, so a
// path of 7 bytes gives a size of 12. The CRC lets a reader see whether the field still belongs to
// the name in the header.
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

// Writes a deflate stream bit by bit, least significant bit first.
class BitWriter {
 public:
  // Huffman codes go most significant bit first.
  void Code(std::uint32_t code, int length) {
    for (int bit = length - 1; bit >= 0; --bit) Bit((code >> bit) & 1u);
  }
  void Bits(std::uint32_t value, int length) {
    for (int bit = 0; bit < length; ++bit) Bit((value >> bit) & 1u);
  }
  // Hands out the last, partly filled byte with its upper bits zero. Call it once, after the last
  // bit.
  std::string Finish() {
    if (used_ != 0) out_ += static_cast<char>(byte_);
    return out_;
  }

 private:
  // Fills byte_ from its lowest bit and moves it to out_ when it holds eight. The bits 1, 1, 0
  // that open a stream in ZipZeros make the value 3.
  void Bit(std::uint32_t bit) {
    byte_ |= bit << used_;
    if (++used_ == 8) {
      out_ += static_cast<char>(byte_);
      byte_ = 0;
      used_ = 0;
    }
  }
  std::string out_;
  std::uint32_t byte_ = 0;
  int used_ = 0;
};

}  // namespace

// Packs a run of zeros at 13 bits for 258 bytes, so a small archive can unpack to a very large
// one. For 600 bytes it writes one literal, two copies (517 bytes so far) and 83 more literals.
// For 0 bytes the block holds just its end code.
ZipEntry ZipZeros(std::string name, std::uint32_t bytes) {
  // One block of fixed Huffman codes: a literal zero, then copies of 258 bytes from one back.
  BitWriter bits;
  bits.Bits(1, 1);  // the last block
  bits.Bits(1, 2);  // fixed codes
  // In the fixed codes the literals 0 to 143 are eight bits long and start at 0x30.
  const auto literalZero = [&] { bits.Code(0x30, 8); };
  std::uint32_t written = 0;
  if (bytes > 0) {
    literalZero();
    written = 1;
  }
  // written does not pass bytes, so the subtraction cannot wrap, whereas written + 258 could for
  // sizes near the 32-bit limit.
  while (bytes - written >= 258) {
    bits.Code(0xC5, 8);  // length 258 (code 285)
    bits.Code(0, 5);     // distance 1
    written += 258;
  }
  while (written < bytes) {
    literalZero();
    ++written;
  }
  bits.Code(0, 7);  // end of block (code 256)
  ZipEntry entry = ZipFile(std::move(name), bits.Finish());
  entry.deflated = true;
  // The entry's data is the packed stream, so the CRC and size of the unpacked bytes are set here.
  // MakeZip would otherwise take both from the stream.
  entry.crc = Crc32OfZeros(bytes);
  entry.declaredSize = bytes;
  return entry;
}

// Builds the archive in one pass: each entry's local header and data go to out, while its
// directory record gathers in central, to be appended behind the last entry. A CRC or size given
// in the entry is written as it stands, even where it disagrees with the data.
std::string MakeZip(const std::vector<ZipEntry>& entries) {
  std::string out, central;
  constexpr std::uint32_t kDosTime = 0, kDosDate = (40u << 9) | (1u << 5) | 1u;  // 2020-01-01
  for (const ZipEntry& entry : entries) {
    // Taken before the local header is added, since the directory record must point at that
    // header's first byte.
    const std::uint32_t offset = static_cast<std::uint32_t>(out.size());
    const std::string extra = ExtraField(entry);
    const std::uint32_t flags = entry.utf8Flag ? 0x0800 : 0;
    const std::uint32_t crc = entry.crc.value_or(Crc32(entry.data));
    const auto size = static_cast<std::uint32_t>(entry.data.size());
    const std::uint32_t unpacked = entry.declaredSize.value_or(size);
    // The run of fields that the local header and the directory record share, in the order the
    // format fixes. Both get the same values.
    const auto common = [&](std::string& header) {
      Put16(header, 20);  // version needed
      Put16(header, flags);
      Put16(header, entry.deflated ? 8 : 0);  // deflated or stored
      Put16(header, kDosTime);
      Put16(header, kDosDate);
      Put32(header, crc);
      Put32(header, size);
      Put32(header, unpacked);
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
    // A Unix mode sits in the upper 16 bits: 0xA1FF, a symbolic link, becomes 0xA1FF0000. Without
    // a mode the MS-DOS attributes serve, 0x10 for a folder, told by the slash at the end of its
    // name, and 0x20 for a file.
    Put32(central, entry.unixMode != 0 ? entry.unixMode << 16 : (folder ? 0x10u : 0x20u));
    Put32(central, offset);
    central += entry.name + extra;
  }
  // The directory starts where the entries end, so this is read before central is appended.
  const auto centralOffset = static_cast<std::uint32_t>(out.size());
  out += central;
  Put32(out, 0x06054b50);
  // The two zeros are the number of this disk and of the one where the directory starts. The entry
  // count follows twice, for this disk and for the whole archive, and the last field is the length
  // of an empty comment.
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
  // One check covers both a file that could not be opened and a failed write, since a stream that
  // failed to open stays failed.
  if (!file) throw std::runtime_error("cannot write " + path);
}

}  // namespace wisplet::testing
