// The running copy's lock on Linux: an advisory lock on a file in the program folder.
#include "platform/host/instance_lock.h"

#include "platform/host/file_lock_posix.h"

namespace wisplet::host {

struct InstanceLock::Holder {
  FileLock lock;
};

InstanceLock InstanceLock::Take(const std::string& folder) {
  InstanceLock result;
  FileLock lock = FileLock::Take((folder == "/" ? "" : folder) + "/" + kInstanceLockName,
                                 FileLock::Wait::No);
  switch (lock.status()) {
    case FileLock::Status::Held:
      result.status_ = Status::Held;
      result.holder_ = std::make_shared<Holder>(Holder{std::move(lock)});
      break;
    case FileLock::Status::Busy: result.status_ = Status::HeldByAnother; break;
    case FileLock::Status::Unavailable: result.reason_ = lock.reason(); break;
  }
  return result;
}

}  // namespace wisplet::host
