// Writes the test pictures into a folder and prints what this build's decoder makes of each,
// one line a picture, so that the Linux and the Windows builds can be compared line by line
// (scripts/wine-compare-pictures.sh):
//   wisplet_picture_tool FOLDER   FOLDER must exist; prints "name<TAB>status<TAB>WxH<TAB>pixels"
// with the pixels as 0xRRGGBB in hex, row by row, transparent ones over the button face.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/pictures/test_pictures.h"

#ifdef _WIN32
#include <objbase.h>

#include "platform/win32/picture_decoder.h"
#else
#include "platform/host/picture_decoder_posix.h"
#endif

namespace wisplet {
namespace {

struct Result {
  platform::DecodeStatus status = platform::DecodeStatus::Unreadable;
  int width = 0, height = 0;
  std::vector<std::uint32_t> rgb;  // 0x00RRGGBB
};

#ifdef _WIN32
Result Decode(const std::string& path) {
  static win32::PictureDecoder decoder;
  const platform::DecodedPicture d = decoder.Decode(path, 0xF0F0F0);
  Result r{d.status, d.width, d.height, {}};
  for (std::uint32_t c : d.pixels) r.rgb.push_back((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
  return r;
}
#else
Result Decode(const std::string& path) {
  host::PicturePixels d = host::DecodePictureFile(path);
  return {d.status, d.width, d.height, std::move(d.rgb)};
}
#endif

const char* StatusName(platform::DecodeStatus status) {
  switch (status) {
    case platform::DecodeStatus::Ok: return "ok";
    case platform::DecodeStatus::TooLarge: return "too-large";
    default: return "unreadable";
  }
}

}  // namespace
}  // namespace wisplet

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: wisplet_picture_tool FOLDER\n");
    return 2;
  }
#ifdef _WIN32
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
#endif
  const std::string folder = argv[1];
  for (const auto& picture : wisplet::testpictures::TestPictureTable()) {
    const std::string path = folder + wisplet::platform::kPathSeparator + picture.name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(picture.bytes.data()),
               static_cast<std::streamsize>(picture.bytes.size()));
    const wisplet::Result r = wisplet::Decode(path);
    std::printf("%s\t%s\t%dx%d\t", picture.name.c_str(), wisplet::StatusName(r.status), r.width,
                r.height);
    for (std::size_t i = 0; i < r.rgb.size(); ++i)
      std::printf(i == 0 ? "%06x" : " %06x", static_cast<unsigned>(r.rgb[i]));
    std::printf("\n");
    std::fflush(stdout);  // a decoder that hangs shows where
  }
  return 0;
}
