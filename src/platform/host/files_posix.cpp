// The settings writer's file operations on Linux: whole-file reads, permission checks that
// treat "no write bit" as the read-only attribute, and replacement by rename of a locked
// temporary file in the same folder.
#include "platform/host/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/host/unique_fd_posix.h"

namespace wisplet::host {
namespace {

constexpr mode_t kAnyWriteBit = S_IWUSR | S_IWGRP | S_IWOTH;

using Fd = UniqueFd;

std::string FolderOf(const std::string& path) {
  auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view bytes, off_t offset) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, offset + off_t(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += size_t(n);
  }
  return true;
}

// Makes a new entry of the folder durable after a rename; a failure only weakens what a power
// cut would leave, never what the file holds, so it is not reported.
void SyncFolder(const std::string& path) {
  Fd dir(open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.ok()) fsync(dir.get());
}

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

enum class LockResult { Ours, Moved, Busy };

// Takes the lock on the temporary file open as fd. A writer holds it from creating the file
// until it has renamed the file away, and the kernel drops it when a writer dies; so a lock
// that cannot be had means a live writer, and one had on a file still named temp means a file
// just created by us or one left by an interrupted write. Waits a little for a live writer
// (each holds it for one write), never indefinitely.
LockResult LockTemp(int fd, const std::string& temp, int attempts) {
  for (int attempt = 1;; ++attempt) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) break;
    // A file system without locks (some network shares) must not stop every write; there
    // only two programs writing the same file in the same moment are not kept apart.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) break;
    if (errno != EWOULDBLOCK && errno != EINTR) return LockResult::Busy;
    if (attempt >= attempts) return LockResult::Busy;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  struct stat held, named;
  if (fstat(fd, &held) == 0 && lstat(temp.c_str(), &named) == 0 && SameFile(held, named))
    return LockResult::Ours;
  return LockResult::Moved;
}

// Removes the file named temp unless a live writer uses it. True when the name is worth
// trying again (removed, or renamed away by the writer that used it).
bool TakeOverStale(const std::string& temp, int lockAttempts) {
  Fd fd(open(temp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) {
    if (errno == ENOENT) return true;
    // Not a file any writer of ours could lock (a link, one we may not read): nothing uses it.
    return unlink(temp.c_str()) == 0 || errno == ENOENT;
  }
  switch (LockTemp(fd.get(), temp, lockAttempts)) {
    case LockResult::Busy: return false;
    case LockResult::Moved: return true;
    case LockResult::Ours: break;
  }
  return unlink(temp.c_str()) == 0 || errno == ENOENT;
}

// The temporary names a replacement of path may take, in the order tried: TempPathFor(path),
// then others where something no write can take over (a folder, a named pipe) sits at the ones
// before it. Every writer of the file picks the same one, so that the lock and the takeover of
// a stale temporary file work on it as on the first.
constexpr int kTempNames = 8;
std::string TempName(const std::string& path, int n) {
  return n == 0 ? TempPathFor(path) : path + "." + std::to_string(n) + ".wisplet-tmp";
}

// Something at temp that is neither a file a writer left nor a link (which a write removes).
bool Occupied(const std::string& temp) {
  struct stat st;
  return lstat(temp.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode);
}

// Removes the temporary files that interrupted writes left at the names other than the one in
// use (n), unless a live writer uses them.
void RemoveStaleTempsBut(const std::string& path, int inUse) {
  for (int n = 0; n < kTempNames; ++n) {
    const std::string temp = TempName(path, n);
    struct stat st;
    if (n != inUse && lstat(temp.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode)))
      TakeOverStale(temp, 1);
  }
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
  FileBytes result;
  // Non-blocking, so that a named pipe put in a file's place cannot hang the program.
  Fd fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd.ok()) {
    result.status = (errno == ENOENT || errno == ENOTDIR) ? ReadStatus::Missing : ReadStatus::Failed;
    return result;
  }
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    result.status = ReadStatus::Failed;
    return result;
  }
  std::string bytes;
  bytes.resize(size_t(st.st_size) + 1);  // one spare byte tells a file that grew meanwhile
  size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    ssize_t n = read(fd.get(), bytes.data() + used, bytes.size() - used);
    if (n < 0) {
      if (errno == EINTR) continue;
      result.status = ReadStatus::Failed;
      return result;
    }
    if (n == 0) break;
    used += size_t(n);
  }
  bytes.resize(used);
  result.status = ReadStatus::Ok;
  result.bytes = std::move(bytes);
  return result;
}

std::optional<std::string> ResolveWriteTarget(const std::string& path) {
  std::string current = path;
  for (int depth = 0; depth < 40; ++depth) {  // the kernel's own limit for a chain of links
    struct stat st;
    if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string link(size_t(st.st_size) + 256, '\0');
    ssize_t n = readlink(current.c_str(), link.data(), link.size());
    if (n <= 0 || size_t(n) >= link.size()) return std::nullopt;
    link.resize(size_t(n));
    if (link.front() == '/') {
      current = link;
    } else {
      std::string folder = FolderOf(current);
      current = (folder == "/" ? "" : folder) + "/" + link;
    }
  }
  return std::nullopt;
}

bool MayWriteFile(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno == ENOENT;
  if ((st.st_mode & kAnyWriteBit) == 0) return false;
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool MayCreateInFolder(const std::string& path) {
  std::string folder = FolderOf(path);
  struct stat st;
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & kAnyWriteBit) == 0) return false;
  return faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

std::string TempPathFor(const std::string& path) { return path + ".wisplet-tmp"; }

ReplaceStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  int inUse = 0;
  while (inUse < kTempNames && Occupied(TempName(path, inUse))) ++inUse;
  if (inUse == kTempNames) return ReplaceStatus::Failed;
  const std::string temp = TempName(path, inUse);
  struct stat old;
  const bool exists = stat(path.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) return ReplaceStatus::Failed;

  for (int attempt = 0; attempt < 8; ++attempt) {
    Fd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    if (!fd.ok()) {
      if (errno == EEXIST) {
        if (!TakeOverStale(temp, 200)) return ReplaceStatus::Failed;
        continue;
      }
      if (errno == EACCES || errno == EPERM || errno == EROFS) return ReplaceStatus::TempRefused;
      return ReplaceStatus::Failed;
    }
    if (LockTemp(fd.get(), temp, 200) != LockResult::Ours) continue;  // taken over: try again
    bool ok = WriteAll(fd.get(), bytes, 0);
    if (ok && exists) {
      // The owner first: changing it may clear the set-id bits that fchmod then restores.
      if (old.st_uid != geteuid() || old.st_gid != getegid())
        (void)!fchown(fd.get(), old.st_uid, old.st_gid);
      ok = fchmod(fd.get(), old.st_mode & 07777) == 0;
    }
    ok = ok && fsync(fd.get()) == 0;
    ok = ok && rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
      unlink(temp.c_str());  // still ours: we hold its lock
      return ReplaceStatus::Failed;
    }
    SyncFolder(path);
    RemoveStaleTempsBut(path, inUse);
    return ReplaceStatus::Ok;
  }
  return ReplaceStatus::Failed;
}

bool WriteFileInPlace(const std::string& path, std::string_view bytes) {
  Fd fd(open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (!fd.ok()) return false;
  struct stat st;
  if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Reserving the space first keeps a full disk from cutting the file off halfway.
  if (off_t(bytes.size()) > st.st_size &&
      fallocate(fd.get(), FALLOC_FL_KEEP_SIZE, 0, off_t(bytes.size())) != 0 &&
      errno != EOPNOTSUPP)
    return false;
  if (!WriteAll(fd.get(), bytes, 0)) return false;
  if (ftruncate(fd.get(), off_t(bytes.size())) != 0) return false;
  return fsync(fd.get()) == 0;
}

void RemoveStaleTemp(const std::string& path) { RemoveStaleTempsBut(path, -1); }

}  // namespace wisplet::host
