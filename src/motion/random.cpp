// A splitmix64 generator whose reseed folds the clock into the running state.
#include "motion/random.h"

namespace wisplet {
namespace {

std::uint64_t Mix(std::uint64_t z) {
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

void MixingRandom::Reseed(std::uint64_t clockTicks) {
  state_ = Mix(state_ ^ Mix(clockTicks + 0x9E3779B97F4A7C15ULL));
}

float MixingRandom::Next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  // 24 random bits scaled by 2^-24: every value is an exact float in [0, 1).
  return static_cast<float>(Mix(state_) >> 40) * (1.0f / 16777216.0f);
}

}  // namespace wisplet
