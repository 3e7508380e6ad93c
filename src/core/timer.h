// A timer control as the forms layer has it: an Interval in milliseconds and an Enabled flag;
// it fires while it is enabled and its interval is above 0.
#pragma once

#include "platform/platform.h"

namespace wisplet {

class Timer {
 public:
  // Timers are enabled from their creation, with no interval, as a form's timer control is.
  explicit Timer(platform::Platform& platform)
      : platform_(platform), id_(platform.CreateTimer()) {}
  ~Timer() { platform_.DestroyTimer(id_); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  platform::TimerId Id() const { return id_; }
  int Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }

  // A new interval restarts a running timer's countdown.
  void SetInterval(int ms) {
    interval_ = ms;
    platform_.SetTimer(id_, interval_, enabled_);
  }
  // Switching a timer on restarts its countdown; switching on one that runs changes nothing.
  void SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    platform_.SetTimer(id_, interval_, enabled_);
  }

 private:
  platform::Platform& platform_;
  platform::TimerId id_;
  int interval_ = 0;
  bool enabled_ = true;
};

}  // namespace wisplet
