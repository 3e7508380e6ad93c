// The lock that lets one copy of the program run for a program folder at a time: taken at the
// start of a run, held until the process ends, and dropped by the system however it ends.
// Linux locks a file in the program folder (so copies on other machines sharing the folder
// see it too); Windows holds a mutex named after the folder, which works in read-only
// folders such as Program Files.
#pragma once

#include <memory>
#include <string>

namespace wisplet::host {

// The lock file in the program folder (Linux). Hidden, so no listing shows it.
inline constexpr const char* kInstanceLockName = ".wisplet.lock";

class InstanceLock {
 public:
  enum class Status {
    Held,           // this run is the folder's one copy
    HeldByAnother,  // another copy runs for the folder
    Unavailable,    // the lock cannot be had (a read-only folder without a lock file): the
                    // program runs without it
  };

  // Takes the folder's lock without waiting.
  static InstanceLock Take(const std::string& folder);

  Status status() const { return status_; }
  // Why it is Unavailable, as one line.
  const std::string& reason() const { return reason_; }

 private:
  struct Holder;  // the system's lock object, released when the last copy of this goes
  std::shared_ptr<Holder> holder_;
  Status status_ = Status::Unavailable;
  std::string reason_;
};

}  // namespace wisplet::host
