// The settings writer's file operations on Windows: whole-file reads through the W functions,
// the read-only attribute, and replacement through a temporary file that ReplaceFileW (or,
// for a new file, MoveFileExW) puts in the file's place.
#include <windows.h>

#include <algorithm>
#include <climits>

#include "platform/host/files.h"
#include "platform/host/wide_win32.h"

namespace wisplet::host {
namespace {

// Closes a handle when it goes out of scope.
class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(handle_);
  }
  HANDLE get() const { return handle_; }
  bool ok() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }

 private:
  HANDLE handle_;
};

bool IsMissingError(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
         error == ERROR_INVALID_NAME || error == ERROR_BAD_NETPATH;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
  return path.substr(0, slash);
}

bool WriteAll(HANDLE file, std::string_view bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data() + done, chunk, &written, nullptr) || written == 0) return false;
    done += written;
  }
  return true;
}

// Opens the temporary file for a replacement. No other writer may open it while it is ours
// (no write sharing), yet ReplaceFileW and MoveFileExW may read and rename it (read and
// delete sharing). A temporary file that an interrupted write left behind is truncated and
// taken over; one a live writer holds is waited for a little, never indefinitely.
HANDLE OpenTemp(const std::wstring& temp, DWORD& error) {
  for (int attempt = 0;; ++attempt) {
    HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE | DELETE,
                              FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) return file;
    error = GetLastError();
    // A left-behind temporary file someone marked read-only is still ours to take over.
    if (error == ERROR_ACCESS_DENIED && attempt == 0) {
      const DWORD attributes = GetFileAttributesW(temp.c_str());
      if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) &&
          (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
          SetFileAttributesW(temp.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        continue;
      }
    }
    if (error != ERROR_SHARING_VIOLATION || attempt >= 200) return INVALID_HANDLE_VALUE;
    Sleep(5);
  }
}

}  // namespace

FileBytes ReadWholeFile(const std::string& path) {
  FileBytes result;
  Handle file(CreateFileW(Widen(path).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok()) {
    result.status = IsMissingError(GetLastError()) ? ReadStatus::Missing : ReadStatus::Failed;
    return result;
  }
  LARGE_INTEGER size;
  if (GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) ||
      size.QuadPart < 0 || static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2) {
    result.status = ReadStatus::Failed;
    return result;
  }
  std::string bytes;
  bytes.resize(static_cast<std::size_t>(size.QuadPart) + 1);  // a spare byte tells growth apart
  std::size_t used = 0;
  for (;;) {
    if (used == bytes.size()) bytes.resize(bytes.size() * 2);
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - used, 1u << 30));
    DWORD got = 0;
    if (!ReadFile(file.get(), bytes.data() + used, want, &got, nullptr)) {
      result.status = ReadStatus::Failed;
      return result;
    }
    if (got == 0) break;
    used += got;
  }
  bytes.resize(used);
  result.status = ReadStatus::Ok;
  result.bytes = std::move(bytes);
  return result;
}

std::optional<std::string> ResolveWriteTarget(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return path;
  // A symbolic link: the write goes to the file it finally names, and the link stays.
  Handle file(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                          nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!file.ok()) return std::nullopt;
  std::wstring target(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(file.get(), target.data(), static_cast<DWORD>(target.size()),
                                      FILE_NAME_NORMALIZED);
  if (n >= target.size()) {
    target.resize(n + 1);
    n = GetFinalPathNameByHandleW(file.get(), target.data(), static_cast<DWORD>(target.size()),
                                  FILE_NAME_NORMALIZED);
  }
  if (n == 0 || n >= target.size()) return std::nullopt;
  target.resize(n);
  // The final path comes as "\\?\C:\..." (or "\\?\UNC\server\..."); the rest of the program
  // works with ordinary paths.
  if (target.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    target = L"\\\\" + target.substr(8);
  } else if (target.rfind(L"\\\\?\\", 0) == 0) {
    target = target.substr(4);
  }
  return Narrow(target);
}

bool MayWriteFile(const std::string& path) {
  const std::wstring wide = Widen(path);
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return IsMissingError(GetLastError());
  if (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY)) return false;
  // The access rights of the file itself: opening for writing changes nothing.
  Handle file(CreateFileW(wide.c_str(), GENERIC_WRITE,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return file.ok() || GetLastError() == ERROR_SHARING_VIOLATION;
}

bool MayCreateInFolder(const std::string& path) {
  const std::wstring folder = Widen(FolderOf(path));
  const DWORD attributes = GetFileAttributesW(folder.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
    return false;
  // The read-only attribute of a folder does not stop new files on Windows; the folder's
  // access rights do, and asking for the right to add a file checks exactly them.
  Handle dir(CreateFileW(folder.c_str(), FILE_ADD_FILE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return dir.ok();
}

std::string TempPathFor(const std::string& path) { return path + ".wisplet-tmp"; }

ReplaceStatus ReplaceFileAtomically(const std::string& path, std::string_view bytes) {
  const std::wstring target = Widen(path);
  const std::wstring temp = Widen(TempPathFor(path));
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return ReplaceStatus::Failed;

  DWORD error = 0;
  HANDLE opened = OpenTemp(temp, error);
  if (opened == INVALID_HANDLE_VALUE) {
    if (error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT) return ReplaceStatus::TempRefused;
    return ReplaceStatus::Failed;
  }
  Handle file(opened);
  bool ok = WriteAll(file.get(), bytes) && FlushFileBuffers(file.get());
  if (ok) {
    // ReplaceFileW keeps the old file's attributes and access rights on the new one; with
    // no old file there is nothing to keep and a rename does it.
    ok = exists && ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    if (!ok) {
      const DWORD replaceError = exists ? GetLastError() : ERROR_FILE_NOT_FOUND;
      // ReplaceFileW refuses a file that vanished meanwhile and some file systems; the
      // rename is just as atomic, only without carrying the attributes over.
      // Wine's ReplaceFileW also refuses a replacement that is still open (ours is, to keep
      // other writers out); the rename then carries the old file's attributes over itself.
      if (replaceError == ERROR_FILE_NOT_FOUND || replaceError == ERROR_UNABLE_TO_MOVE_REPLACEMENT ||
          replaceError == ERROR_INVALID_FUNCTION || replaceError == ERROR_NOT_SUPPORTED ||
          replaceError == ERROR_SHARING_VIOLATION) {
        ok = MoveFileExW(temp.c_str(), target.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
        if (ok && exists && (attributes & kKept) != 0) {
          SetFileAttributesW(target.c_str(), attributes & kKept);
        }
      }
    }
  }
  if (!ok) {
    DeleteFileW(temp.c_str());  // still ours: nobody else could open it for writing
    return ReplaceStatus::Failed;
  }
  return ReplaceStatus::Ok;
}

bool WriteFileInPlace(const std::string& path, std::string_view bytes) {
  Handle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.ok() || GetFileType(file.get()) != FILE_TYPE_DISK) return false;
  // Reserving the space first keeps a full disk from cutting the file off halfway.
  LARGE_INTEGER size, end;
  if (!GetFileSizeEx(file.get(), &size)) return false;
  end.QuadPart = static_cast<LONGLONG>(bytes.size());
  if (end.QuadPart > size.QuadPart) {
    if (!SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
      return false;
  }
  LARGE_INTEGER start{};
  if (!SetFilePointerEx(file.get(), start, nullptr, FILE_BEGIN)) return false;
  if (!WriteAll(file.get(), bytes)) return false;
  if (!SetEndOfFile(file.get())) return false;
  return FlushFileBuffers(file.get());
}

void RemoveStaleTemp(const std::string& path) {
  // Opening without any sharing fails while a live writer holds the file; otherwise the file
  // goes when the handle closes.
  Handle file(CreateFileW(Widen(TempPathFor(path)).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                          FILE_FLAG_DELETE_ON_CLOSE, nullptr));
}

}  // namespace wisplet::host
