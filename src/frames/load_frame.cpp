// Decodes a frame file, scans its pixels against the key colour and stores its shape.
#include "frames/load_frame.h"

#include <algorithm>
#include <utility>

#include "core/numbers.h"
#include "core/program_state.h"
#include "frames/region_builder.h"

namespace wisplet {

bool LoadFrame(ProgramState& program, const std::string& path) {
  platform::Platform& platform = program.Platform();
  const int n = program.gFrameCount;
  if (n < 0 || n >= kMaxFrames) return false;
  if (n == 0) program.frameTablePixels = 0;
  platform::DecodedPicture decoded = platform.DecodePicture(path);
  if (decoded.status != platform::DecodeStatus::Ok || decoded.width <= 0 || decoded.height <= 0 ||
      decoded.picture == nullptr ||
      decoded.pixels.size() !=
          static_cast<std::size_t>(decoded.width) * static_cast<std::size_t>(decoded.height)) {
    return false;
  }
  // On a high-DPI screen every pixel is drawn as scale x scale pixels, and the limits hold
  // for what is drawn: a frame too large once scaled is skipped as an oversized one is.
  const std::int64_t scale = std::max(1, platform.DrawingScale());
  if (decoded.width * scale > platform::kMaxPictureSide ||
      decoded.height * scale > platform::kMaxPictureSide) {
    return false;
  }
  const std::int64_t pixels =
      static_cast<std::int64_t>(decoded.width) * decoded.height * scale * scale;
  if (program.frameTablePixels + pixels > kMaxFrameTablePixels) return false;
  program.frameTablePixels += pixels;
  std::vector<std::shared_ptr<platform::Picture>>& store = program.StorePictures();
  if (store.size() < static_cast<std::size_t>(n) + 1) store.resize(static_cast<std::size_t>(n) + 1);
  store[static_cast<std::size_t>(n)] = decoded.picture;
  program.gFrameWidth[static_cast<std::size_t>(n)] =
      CLng(decoded.width * static_cast<double>(platform.TwipsPerPixelX()));
  program.gFrameHeight[static_cast<std::size_t>(n)] =
      CLng(decoded.height * static_cast<double>(platform.TwipsPerPixelY()));
  const FrameScanResult scan =
      ScanFrame(decoded.pixels.data(), decoded.width, decoded.height, kFrameRegionSlots,
                [&platform] { platform.DoEvents(); });
  // The pixels served only the scan; the picture store keeps the displayable picture.
  platform.GiveBackPixels(std::move(decoded.pixels));
  CaptureFrameRegion(program, scan);
  program.gFrameCount = n + 1;
  return true;
}

void CaptureFrameRegion(ProgramState& program, const FrameScanResult& region) {
  if (region.overflow || region.count > kFrameRegionSlots) {
    // The record keeps what it held: a shape left by an earlier folder, or nothing.
    program.Message("画像サイズが大きすぎます。", platform::MessageIcon::None);
    return;
  }
  WriteRegionRecord(region, program.gFrameRegion()[static_cast<std::size_t>(program.gFrameCount)]);
}

}  // namespace wisplet
