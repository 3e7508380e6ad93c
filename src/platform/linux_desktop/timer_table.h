// The Linux backends' timers: due times on the monotonic clock, kept by the backend itself so
// that the program's own loop can sleep until the next one without an event loop's timer machinery.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace wisplet::platform::linux_desktop {

class TimerTable {
 public:
  // Told the timer's id.
  using Callback = std::function<void(int)>;

  // A new timer, switched off. Ids start at 1 and are never given out twice. A holdable timer
  // stands still while the table holds (Hold).
  int Create(Callback callback, bool holdable = false);
  // A timer may be destroyed from its own callback.
  void Destroy(int id);
  // A timer runs while it is enabled with an interval above 0. Switching it on or giving a
  // running timer a new interval starts its countdown at `nowNs`; setting what it has already
  // changes nothing.
  void Set(int id, int intervalMs, bool enabled, std::int64_t nowNs);
  // While held, the holdable timers neither fire nor wake the program; their settings are
  // still taken. Let go, each one that runs starts its countdown afresh at `nowNs`.
  void Hold(bool held, std::int64_t nowNs);
  bool Held() const { return held_; }
  // How late a timer may fire, so that it can wait for a wake-up that comes anyway rather
  // than cause one (0, the default: on time).
  void SetSlack(int id, int slackMs);
  // By when the program must wake for the next timer that may fire now: its due time plus
  // its slack; none when nothing runs.
  std::optional<std::int64_t> NextDue() const;
  // Fires every timer due by `nowNs` + `aheadNs`, the earliest first. A timer whose callback
  // is still running (it opened a nested loop) is not fired again meanwhile. A periodic timer
  // keeps its beat: its next due time is one interval after this one, or one interval from
  // now when it has fallen behind by more than that.
  void FireDue(std::int64_t nowNs, std::int64_t aheadNs = 0);

  static std::int64_t NowNs();

 private:
  struct Entry {
    int id = 0;
    int intervalMs = 0;
    bool enabled = false;
    bool firing = false;
    bool holdable = false;
    std::int64_t dueNs = 0;
    std::int64_t slackNs = 0;
    Callback callback;
  };
  Entry* Find(int id);
  bool Runs(const Entry& e) const { return e.enabled && e.intervalMs > 0; }
  bool MayFire(const Entry& e) const { return Runs(e) && !e.firing && !(held_ && e.holdable); }

  // The timers due on one call, as (due time, id).
  using Due = std::vector<std::pair<std::int64_t, int>>;

  std::vector<Entry> entries_;
  Due spareDue_;
  bool held_ = false;
  int nextId_ = 1;
};

}  // namespace wisplet::platform::linux_desktop
