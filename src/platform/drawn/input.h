// What the drawn menus and dialogs take from a backend besides the pointer: the keys that
// move and choose in them, and a clock for their delays.
#pragma once

#include <chrono>
#include <cstdint>

namespace wisplet::platform::drawn {

// The keys the pictures act on; a backend maps its key symbols to these and drops the rest.
enum class Key { Up, Down, Left, Right, Home, End, PageUp, PageDown, Enter, Space, Escape, Other };

// Milliseconds of a steady clock. The backend's reads the system's monotonic clock; tests give
// one they move on themselves.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual std::int64_t NowMs() = 0;
};

// The system's monotonic clock, the one the backends give their menus.
class MonotonicClock final : public Clock {
 public:
  std::int64_t NowMs() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
};

}  // namespace wisplet::platform::drawn
