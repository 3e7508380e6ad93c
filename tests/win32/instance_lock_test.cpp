// The one-copy lock of the Windows build: held once per program folder whatever spelling of its
// path a start uses, free for other folders, and free again once its holder is gone.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include "platform/host/instance_lock.h"
#include "platform/host/wide_win32.h"
#include "tests/win32/win32_test_support.h"

namespace wisplet::host {
namespace {

using win32::testing::TempFolder;
using Status = InstanceLock::Status;

std::string ShortPath(const std::string& path) {
  std::wstring buffer(32768, L'\0');
  const DWORD n = GetShortPathNameW(Widen(path).c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
  buffer.resize(n < buffer.size() ? n : 0);
  return Narrow(buffer);
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; });
  return text;
}

TEST(Win32InstanceLock, OneHolderPerFolderWhateverItsPathsSpelling) {
  TempFolder folder;
  std::filesystem::create_directories(folder.Path() / "Program Folder Of A Long Name");
  const std::string path = folder.Utf8("Program Folder Of A Long Name");
  std::optional<InstanceLock> first = InstanceLock::Take(path);
  ASSERT_EQ(first->status(), Status::Held) << first->reason();

  const std::string spellings[] = {path, Upper(path), path + "\\", ShortPath(path),
                                   path + "\\..\\Program Folder Of A Long Name"};
  for (const std::string& spelling : spellings) {
    ASSERT_FALSE(spelling.empty());
    EXPECT_EQ(InstanceLock::Take(spelling).status(), Status::HeldByAnother) << spelling;
  }
  std::filesystem::create_directories(folder.Path() / "Another");
  EXPECT_EQ(InstanceLock::Take(folder.Utf8("Another")).status(), Status::Held);

  first.reset();  // the holder ends
  EXPECT_EQ(InstanceLock::Take(path).status(), Status::Held);
}

}  // namespace
}  // namespace wisplet::host
