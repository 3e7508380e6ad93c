// The running copy's lock on Windows: a mutex of the session named after the program folder.
#include <windows.h>

#include <cstdio>

#include "platform/host/instance_lock.h"
#include "platform/host/wide_win32.h"

namespace wisplet::host {
namespace {

// The folder's identity: its volume and file index, which every spelling of its path shares
// (short names, another case, a mapped drive); else its full path, upper-cased, hashed.
std::wstring FolderKey(const std::string& folder) {
  const std::wstring path = Widen(folder);
  HANDLE dir = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  wchar_t key[64];
  if (dir != INVALID_HANDLE_VALUE) {
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(dir, &info) != 0;
    CloseHandle(dir);
    if (known) {
      std::swprintf(key, 64, L"%08lX-%08lX%08lX", info.dwVolumeSerialNumber, info.nFileIndexHigh,
                    info.nFileIndexLow);
      return key;
    }
  }
  std::wstring full(32768, L'\0');
  const DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  full.resize(n > 0 && n < full.size() ? n : 0);
  if (full.empty()) full = path;
  if (!full.empty())
    LCMapStringW(LOCALE_INVARIANT, LCMAP_UPPERCASE, full.data(), static_cast<int>(full.size()),
                 full.data(), static_cast<int>(full.size()));
  unsigned long long hash = 14695981039346656037ull;  // FNV-1a over the UTF-16 units
  for (const wchar_t unit : full) {
    hash ^= static_cast<unsigned short>(unit);
    hash *= 1099511628211ull;
  }
  std::swprintf(key, 64, L"path-%016llX", hash);
  return key;
}

}  // namespace

struct InstanceLock::Holder {
  HANDLE mutex = nullptr;
  ~Holder() {
    if (mutex != nullptr) CloseHandle(mutex);
  }
};

InstanceLock InstanceLock::Take(const std::string& folder) {
  InstanceLock result;
  const std::wstring name = L"Local\\WISPLET-" + FolderKey(folder);
  HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
  const DWORD error = GetLastError();
  if (mutex == nullptr) {
    // Another program's object of that name, which is no mutex: nothing to tell apart.
    result.reason_ = "cannot make the mutex (error " + std::to_string(error) + ")";
    return result;
  }
  if (error == ERROR_ALREADY_EXISTS) {
    CloseHandle(mutex);
    result.status_ = Status::HeldByAnother;
    return result;
  }
  result.holder_ = std::make_shared<Holder>();
  result.holder_->mutex = mutex;
  result.status_ = Status::Held;
  return result;
}

}  // namespace wisplet::host
