// Advisory file locks on Linux.
#include "platform/host/file_lock_posix.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace wisplet::host {

FileLock FileLock::Take(const std::string& path, Wait wait) {
  FileLock lock;
  // Non-blocking, so that a named pipe put in the lock file's place cannot hang the start.
  constexpr int kFlags = O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | kFlags, 0644);
  const int openError = errno;
  // A read-only folder, or a lock file of another user: flock works on a descriptor open for
  // reading as well.
  if (fd < 0 && (openError == EACCES || openError == EROFS || openError == EPERM))
    fd = open(path.c_str(), O_RDONLY | kFlags);
  if (fd < 0) {
    lock.reason_ = "cannot open " + path + ": " + std::strerror(openError);
    return lock;
  }
  lock.fd_ = fd;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    lock.Release();
    lock.reason_ = path + " is not a file";
    return lock;
  }
  int result;
  do {
    result = flock(fd, LOCK_EX | (wait == Wait::No ? LOCK_NB : 0));
  } while (result != 0 && errno == EINTR);
  if (result == 0) {
    lock.status_ = Status::Held;
    return lock;
  }
  const int lockError = errno;
  lock.Release();
  if (lockError == EWOULDBLOCK) {
    lock.status_ = Status::Busy;
  } else {
    lock.reason_ = "cannot lock " + path + ": " + std::strerror(lockError);
  }
  return lock;
}

FileLock::FileLock(FileLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      status_(std::exchange(other.status_, Status::Unavailable)),
      reason_(std::move(other.reason_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    status_ = std::exchange(other.status_, Status::Unavailable);
    reason_ = std::move(other.reason_);
  }
  return *this;
}

void FileLock::Release() {
  if (fd_ >= 0) close(fd_);  // closing drops the lock
  fd_ = -1;
  if (status_ == Status::Held) status_ = Status::Unavailable;
}

}  // namespace wisplet::host
