// The running copy's lock on Linux: an advisory lock on a file in the program folder.
#include "platform/host/instance_lock.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/host/file_lock_posix.h"
#include "platform/host/files.h"

namespace wisplet::host {

struct InstanceLock::Holder {
  FileLock lock;
};

InstanceLock InstanceLock::Take(const std::string& folder) {
  InstanceLock result;
  const std::string path = (folder == "/" ? "" : folder) + "/" + kInstanceLockName;
  // A folder marked read-only gets no new file, as the settings writer treats it (root too);
  // a lock file already there is still locked.
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT && !MayCreateInFolder(path)) {
    result.reason_ = folder + " is read-only";
    return result;
  }
  FileLock lock = FileLock::Take(path, FileLock::Wait::No);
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
