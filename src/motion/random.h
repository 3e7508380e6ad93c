// The program's random generator: uniform numbers in [0, 1) with 32-bit float precision,
// reseeded from a clock reading that is mixed into its state rather than replacing it.
#pragma once

#include <cstdint>

namespace wisplet {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // Mixes a clock reading into the state. Characters stepped within one tick reseed a few
  // microseconds apart; mixing keeps their sequences apart even when two readings coincide.
  virtual void Reseed(std::uint64_t clockTicks) = 0;
  virtual float Next() = 0;  // uniform in [0, 1)
};

class MixingRandom : public RandomSource {
 public:
  explicit MixingRandom(std::uint64_t seed = 0x9E3779B97F4A7C15ULL) : state_(seed) {}
  void Reseed(std::uint64_t clockTicks) override;
  float Next() override;

 private:
  std::uint64_t state_;
};

}  // namespace wisplet
