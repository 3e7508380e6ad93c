// libFuzzer target for frame decoding on Linux: any bytes, saved as a .bmp, .gif or .ico file,
// go through the x11 backend's decoder, which must neither crash, hang nor allocate without
// bound, and must give either a picture of sane size with one value a pixel, or nothing at all.
// The first input byte picks the file's extension; the rest is the file.
#include <unistd.h>

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/x11/x11_picture.h"

namespace {

using wisplet::platform::DecodedPicture;
using wisplet::platform::DecodeStatus;
using wisplet::platform::kMaxPictureSide;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "decode check failed (invariant broken): %s\n", what);
    std::abort();
  }
}

// Where this process writes its inputs: a folder of its own, so that parallel runs never
// share a file, removed when the run ends.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "decode-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& WorkFolder() {
  static const TempFolder folder;
  return folder.Path();
}

std::string WriteInput(const char* extension, const std::uint8_t* data, std::size_t size) {
  const std::string path = (WorkFolder() / (std::string("input") + extension)).string();
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  Check(static_cast<bool>(out), "the input file was written");
  return path;
}

DecodedPicture Decode(const std::string& path) {
  // No connection: a decoded picture is only uploaded when it is first shown.
  return wisplet::platform::x11::DecodePictureFile(path, nullptr);
}

void CheckResult(const DecodedPicture& d) {
  if (d.status == DecodeStatus::Ok) {
    Check(d.width >= 1 && d.width <= kMaxPictureSide, "width within 1..8192");
    Check(d.height >= 1 && d.height <= kMaxPictureSide, "height within 1..8192");
    Check(d.pixels.size() == static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height),
          "one value a pixel");
    Check(d.picture != nullptr, "a picture to show");
    Check(d.picture->Width() == d.width && d.picture->Height() == d.height,
          "the shown picture has the decoded size");
    // Colours as the program reads them: 0x00BBGGRR, transparency already composited, so the
    // top byte is never set.
    for (std::uint32_t p : d.pixels) Check((p >> 24) == 0, "pixel values are 0x00BBGGRR");
  } else {
    Check(d.status == DecodeStatus::Unreadable || d.status == DecodeStatus::TooLarge,
          "a known status");
    Check(d.pixels.empty(), "no pixels without a picture");
    Check(d.picture == nullptr, "no picture to show");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // Qt's image readers are plugins found through the application; the offscreen platform needs
  // no display.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static QGuiApplication application(*argc, *argv);
  // The readers load their plugins and fill their caches on first use: do that here, so that
  // the first input's allocations are not taken for a leak.
  static const std::uint8_t kWarmUp[] = {0};
  for (const char* extension : {".bmp", ".gif", ".ico"})
    CheckResult(Decode(WriteInput(extension, kWarmUp, sizeof kWarmUp)));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kExtensions[] = {".bmp", ".gif", ".ico"};
  const std::string path = WriteInput(kExtensions[data[0] % 3], data + 1, size - 1);
  CheckResult(Decode(path));
  return 0;
}
