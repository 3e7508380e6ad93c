// The backend's timer table: arming, the next due time and firing in due order.
#include "platform/linux_desktop/timer_table.h"

#include <time.h>

#include <algorithm>
#include <utility>

namespace wisplet::platform::linux_desktop {
namespace {

constexpr std::int64_t kNsPerMs = 1'000'000;

}  // namespace

std::int64_t TimerTable::NowNs() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

TimerTable::Entry* TimerTable::Find(int id) {
  for (Entry& e : entries_)
    if (e.id == id) return &e;
  return nullptr;
}

int TimerTable::Create(Callback callback, bool holdable) {
  Entry e;
  e.id = nextId_++;
  e.holdable = holdable;
  e.callback = std::move(callback);
  entries_.push_back(std::move(e));
  return entries_.back().id;
}

void TimerTable::Destroy(int id) {
  // Also from its own callback: that runs on a copy.
  std::erase_if(entries_, [id](const Entry& e) { return e.id == id; });
}

void TimerTable::Set(int id, int intervalMs, bool enabled, std::int64_t nowNs) {
  Entry* e = Find(id);
  if (e == nullptr) return;
  const bool wasRunning = Runs(*e);
  const bool intervalChanged = e->intervalMs != intervalMs;
  e->intervalMs = std::max(0, intervalMs);
  e->enabled = enabled;
  if (Runs(*e) && (!wasRunning || intervalChanged))
    e->dueNs = nowNs + e->intervalMs * kNsPerMs;
}

void TimerTable::Hold(bool held, std::int64_t nowNs) {
  if (held_ == held) return;
  held_ = held;
  if (held) return;
  for (Entry& e : entries_)
    if (e.holdable && Runs(e)) e.dueNs = nowNs + e.intervalMs * kNsPerMs;
}

void TimerTable::SetSlack(int id, int slackMs) {
  if (Entry* e = Find(id)) e->slackNs = std::max(0, slackMs) * kNsPerMs;
}

std::optional<std::int64_t> TimerTable::NextDue() const {
  std::optional<std::int64_t> next;
  for (const Entry& e : entries_) {
    const std::int64_t latest = e.dueNs + e.slackNs;
    if (MayFire(e) && (!next || latest < *next)) next = latest;
  }
  return next;
}

void TimerTable::FireDue(std::int64_t nowNs, std::int64_t aheadNs) {
  // Callbacks may create, set and destroy timers (and run nested loops that fire others):
  // what is due is decided first, and each one is looked up again before it fires.
  // The list is the table's spare one, taken for this call (a nested call starts an empty
  // one of its own), so that the steady beat of the timers allocates nothing.
  Due due;
  due.swap(spareDue_);
  due.clear();
  for (const Entry& e : entries_)
    if (MayFire(e) && e.dueNs <= nowNs + aheadNs) due.emplace_back(e.dueNs, e.id);
  std::sort(due.begin(), due.end());
  for (const auto& [dueNs, id] : due) {
    Entry* e = Find(id);
    if (e == nullptr || !MayFire(*e) || e->dueNs != dueNs) continue;
    const std::int64_t interval = e->intervalMs * kNsPerMs;
    e->dueNs += interval;
    if (e->dueNs <= nowNs) e->dueNs = nowNs + interval;
    e->firing = true;
    // A copy runs: the table may grow and move its entries while the callback runs.
    const Callback callback = e->callback;
    callback(id);
    // The table may have changed meanwhile, the timer even be gone: look it up again.
    if (Entry* after = Find(id)) after->firing = false;
  }
  if (due.capacity() > spareDue_.capacity()) due.swap(spareDue_);
}

}  // namespace wisplet::platform::linux_desktop
