// How long a frame's shape takes to build, measured against copying the frame's pixels once:
// scan plus record writing for a 256 x 256 character, and a memcpy of the same buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "frames/region_builder.h"
#include "frames/region_record.h"

namespace {

constexpr int kSide = 256;
constexpr std::uint32_t kKey = 0x00F0F0F0;  // the button face a transparent picture shows

bool InEllipse(double x, double y, double cx, double cy, double rx, double ry) {
  const double dx = (x - cx) / rx, dy = (y - cy) / ry;
  return dx * dx + dy * dy <= 1.0;
}

// A character as frames usually look: a round body and head with arms held away from the body
// (gaps of background between them), two feet, shaded in many colours, on a key background.
std::vector<std::uint32_t> MakeCharacter() {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(kSide) * kSide, kKey);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      const bool head = InEllipse(px, py, 128, 62, 52, 48);
      const bool body = InEllipse(px, py, 128, 150, 62, 70);
      const bool leftArm = InEllipse(px, py, 48, 140, 14, 50);
      const bool rightArm = InEllipse(px, py, 208, 130, 14, 52);
      const bool feet = InEllipse(px, py, 100, 226, 26, 16) || InEllipse(px, py, 156, 226, 26, 16);
      const bool eye = InEllipse(px, py, 108, 56, 7, 9) || InEllipse(px, py, 148, 56, 7, 9);
      if (!(head || body || leftArm || rightArm || feet)) continue;
      // Shading and a little texture: colours vary from pixel to pixel but never hit the key.
      const auto shade = static_cast<std::uint32_t>(((x * 7 + y * 13) ^ (x * y)) & 0x3F);
      pixels[static_cast<std::size_t>(y) * kSide + x] =
          eye ? 0x00101010 + shade : 0x002060C0 + (shade << 8) + (shade << 16);
    }
  }
  return pixels;
}

const std::vector<std::uint32_t>& Character() {
  static const std::vector<std::uint32_t> pixels = MakeCharacter();
  return pixels;
}

void BM_MemcpyFrame(benchmark::State& state) {
  const auto& src = Character();
  std::vector<std::uint32_t> dst(src.size());
  for (auto _ : state) {
    std::memcpy(dst.data(), src.data(), src.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(src.size() * sizeof(std::uint32_t)));
}
BENCHMARK(BM_MemcpyFrame);

void BM_ScanAndWriteFrame(benchmark::State& state) {
  const auto& src = Character();
  auto record = std::make_unique<wisplet::FrameRegionRecord>();
  int rows = 0;
  const std::function<void()> yieldRow = [&rows] { ++rows; };
  std::int64_t rects = 0;
  for (auto _ : state) {
    const wisplet::FrameScanResult scan =
        wisplet::ScanFrame(src.data(), kSide, kSide, wisplet::kFrameRegionSlots, yieldRow);
    if (!wisplet::WriteRegionRecord(scan, *record)) state.SkipWithError("shape does not fit");
    rects = scan.count;
    benchmark::DoNotOptimize(record->bytes.data());
    benchmark::ClobberMemory();
  }
  benchmark::DoNotOptimize(rows);
  state.counters["rects"] = static_cast<double>(rects);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(src.size() * sizeof(std::uint32_t)));
}
BENCHMARK(BM_ScanAndWriteFrame);

// Keeps each benchmark's time per iteration so the ratio comes from this very run.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& name) const {
    const auto it = seconds_.find(name);
    return it == seconds_.end() ? 0.0 : it->second;
  }

 private:
  std::map<std::string, double> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double copy = reporter.Time("BM_MemcpyFrame");
  const double scan = reporter.Time("BM_ScanAndWriteFrame");
  if (copy > 0 && scan > 0) {
    std::printf("scan+write / memcpy of a 256 x 256 frame: %.2f (goal: at most 10)\n",
                scan / copy);
  }
  benchmark::Shutdown();
  return 0;
}
