// libFuzzer target for frame decoding on Linux: any bytes go through the decoder the desktop
// backends use, which must neither crash, hang nor allocate without bound, and must give either
// a picture of sane size with one value a pixel, or nothing at all. The first input byte once
// chose the file's extension, which no longer matters (the content decides the kind); it is
// skipped so that the seed corpus keeps its meaning.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/host/picture_decoder_posix.h"
#include "platform/platform.h"

namespace {

using wisplet::host::PicturePixels;
using wisplet::platform::DecodeStatus;
using wisplet::platform::kMaxPicturePixels;
using wisplet::platform::kMaxPictureSide;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "decode check failed (invariant broken): %s\n", what);
    std::abort();
  }
}

void CheckResult(const PicturePixels& d) {
  if (d.status == DecodeStatus::Ok) {
    Check(d.width >= 1 && d.width <= kMaxPictureSide, "width within 1..8192");
    Check(d.height >= 1 && d.height <= kMaxPictureSide, "height within 1..8192");
    Check(static_cast<std::int64_t>(d.width) * d.height <= kMaxPicturePixels,
          "no more pixels than one picture may have");
    Check(d.rgb.size() == static_cast<std::size_t>(d.width) * static_cast<std::size_t>(d.height),
          "one value a pixel");
    // Transparency is already composited, so the top byte is never set.
    for (std::uint32_t p : d.rgb) Check((p >> 24) == 0, "pixel values are 0x00RRGGBB");
  } else {
    Check(d.status == DecodeStatus::Unreadable || d.status == DecodeStatus::TooLarge,
          "a known status");
    Check(d.rgb.empty(), "no pixels without a picture");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The loaders are modules, found and opened on first use: do that here, so that the first
  // input's allocations are not taken for a leak.
  for (const char* kind : {"bmp", "ico", "gif", "png"}) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(kind, nullptr);
    Check(loader != nullptr, "GdkPixbuf has a loader for every kind");
    gdk_pixbuf_loader_close(loader, nullptr);
    g_object_unref(loader);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  CheckResult(wisplet::host::DecodePictureBytes(data + 1, size - 1));
  return 0;
}
