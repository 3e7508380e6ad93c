// The executable's folder, folder listings and the clock on Windows.
#include <windows.h>

#include "platform/host/host.h"
#include "platform/host/wide_win32.h"

namespace wisplet::host {
namespace {

bool EndsWithSeparator(const std::string& folder) {
  return !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
}

std::string Join(const std::string& folder, const std::string& name) {
  if (EndsWithSeparator(folder)) return folder + name;
  return folder + "\\" + name;
}

// Lists the entries of folder for which keep(name, attributes) holds, in the order the file
// system gives. Hidden and system entries are never listed, nor "." and "..".
template <typename Keep>
std::vector<std::string> ListEntries(const std::string& folder, Keep keep) {
  std::vector<std::string> names;
  if (folder.empty()) return names;
  const std::wstring pattern = Widen(Join(folder, "*"));
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data,
                                 FindExSearchNameMatch, nullptr, 0);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) continue;
    std::string utf8 = Narrow(name);
    if (keep(utf8, data.dwFileAttributes)) names.push_back(std::move(utf8));
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

}  // namespace

std::string ExecutableFolder() {
  // Paths beyond MAX_PATH are possible; grow until the whole path fits.
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return ".";
    if (n < buffer.size()) {
      buffer.resize(n);
      break;
    }
    if (buffer.size() >= 32768) return ".";
    buffer.resize(buffer.size() * 2);
  }
  const std::size_t slash = buffer.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return ".";
  // "C:\wisplet.exe" lives in the root folder "C:\", which keeps its separator.
  if (slash == 0 || (slash == 2 && buffer[1] == L':')) return Narrow(buffer.substr(0, slash + 1));
  return Narrow(buffer.substr(0, slash));
}

std::vector<std::string> ListSubfolders(const std::string& folder) {
  std::vector<std::string> names = ListEntries(folder, [](const std::string&, DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  });
  // NTFS lists in this order already; other file systems (FAT) list in the order of creation.
  SortFolderNames(names);
  for (std::string& name : names) name = Join(folder, name);
  return names;
}

std::vector<std::string> ListFiles(const std::string& folder, const std::string& patterns) {
  std::vector<std::string> names =
      ListEntries(folder, [&](const std::string& name, DWORD attributes) {
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 && MatchesPatternList(name, patterns);
      });
  SortFileNames(names);
  return names;
}

std::uint64_t ClockTicks() {
  LARGE_INTEGER frequency, counter;
  if (!QueryPerformanceFrequency(&frequency) || frequency.QuadPart <= 0 ||
      !QueryPerformanceCounter(&counter)) {
    return static_cast<std::uint64_t>(GetTickCount64()) * 1000000u;
  }
  // Nanoseconds without overflowing the 64-bit product: whole seconds and the remainder apart.
  const auto ticks = static_cast<std::uint64_t>(counter.QuadPart);
  const auto perSecond = static_cast<std::uint64_t>(frequency.QuadPart);
  return ticks / perSecond * 1000000000u + ticks % perSecond * 1000000000u / perSecond;
}

}  // namespace wisplet::host
