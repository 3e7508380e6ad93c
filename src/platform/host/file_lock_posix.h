// An advisory lock on a file (flock), held while the object lives and dropped by the kernel
// when the process ends, however it ends: a lock left by a crash or a kill never blocks anyone.
#pragma once

#include <string>

namespace wisplet::host {

class FileLock {
 public:
  enum class Status {
    Held,         // this process holds it
    Busy,         // another process holds it (only when not waiting)
    Unavailable,  // the lock file cannot be made or opened, or the file system takes no locks
  };
  enum class Wait { No, Yes };

  // Opens path, making it where missing (an empty file), and locks it. A folder that refuses
  // new files still lets a lock file that is already there be locked. Never follows a link
  // at path, and takes nothing but a regular file.
  static FileLock Take(const std::string& path, Wait wait);

  FileLock() = default;
  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock() { Release(); }

  Status status() const { return status_; }
  // Why it is Unavailable: "cannot open PATH: Read-only file system".
  const std::string& reason() const { return reason_; }
  void Release();

 private:
  int fd_ = -1;
  Status status_ = Status::Unavailable;
  std::string reason_;
};

}  // namespace wisplet::host
