// The Linux locks behind one copy per folder and the per-user folder's set-up: held by one
// opener at a time, waited for or refused, dropped with their holder; never made through a
// link or on something other than a file; and the terminal lines that name files in them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "platform/host/file_lock_posix.h"
#include "platform/host/terminal.h"
#include "program_fixture.h"

namespace wisplet::host {
namespace {

namespace fs = std::filesystem;
using Status = FileLock::Status;

TEST(FileLock, OneHolderAtATimeAndTheNextOneWaitsForIt) {
  testing::TempFolder dir;
  const std::string path = (dir.Fs() / "lock").string();
  FileLock first = FileLock::Take(path, FileLock::Wait::No);
  ASSERT_EQ(first.status(), Status::Held) << first.reason();
  EXPECT_EQ(FileLock::Take(path, FileLock::Wait::No).status(), Status::Busy);

  std::atomic<bool> taken = false;
  std::thread waiter([&] {
    const FileLock second = FileLock::Take(path, FileLock::Wait::Yes);
    taken = second.status() == Status::Held;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(taken) << "the waiter did not wait for the holder";
  first.Release();
  waiter.join();
  EXPECT_TRUE(taken);
  EXPECT_EQ(FileLock::Take(path, FileLock::Wait::No).status(), Status::Held) << "the waiter kept it";
}

struct UnusableCase {
  const char* name;
  std::function<void(const fs::path& lock, const fs::path& elsewhere)> make;
};

void PrintTo(const UnusableCase& c, std::ostream* os) { *os << c.name; }

class UnusableLockTest : public ::testing::TestWithParam<UnusableCase> {};

// What stands at the lock's name is left as it was, and nothing is made elsewhere.
TEST_P(UnusableLockTest, IsUnavailableAndTouchesNothing) {
  testing::TempFolder dir;
  const fs::path lock = dir.Fs() / "lock";
  const fs::path elsewhere = dir.Fs() / "elsewhere";
  GetParam().make(lock, elsewhere);
  const FileLock taken = FileLock::Take(lock.string(), FileLock::Wait::No);
  EXPECT_EQ(taken.status(), Status::Unavailable);
  EXPECT_NE(taken.reason().find(lock.string()), std::string::npos) << taken.reason();
  EXPECT_FALSE(fs::exists(elsewhere)) << "a file was made where a link points";
}

INSTANTIATE_TEST_SUITE_P(
    AtTheLocksName, UnusableLockTest,
    ::testing::Values(
        UnusableCase{"folder", [](const fs::path& lock, const fs::path&) { fs::create_directory(lock); }},
        // Opened without waiting for a writer, so the start never hangs on it.
        UnusableCase{"pipe", [](const fs::path& lock, const fs::path&) { mkfifo(lock.c_str(), 0600); }},
        UnusableCase{"link", [](const fs::path& lock, const fs::path& elsewhere) {
                       fs::create_symlink(elsewhere, lock);
                     }}),
    [](const ::testing::TestParamInfo<UnusableCase>& info) { return std::string(info.param.name); });

TEST(TerminalLine, ControlCharactersOfANameKeepTheLineOneLine) {
  EXPECT_EQ(OneLine("/home/u/Docs\n2\x1b[31m\x7f"), "/home/u/Docs\\x0A2\\x1B[31m\\x7F");
  // Bytes of other names (UTF-8, code page 932) are passed on as they are.
  EXPECT_EQ(OneLine("ピップ/\x83\x5c"), "ピップ/\x83\x5c");
}

}  // namespace
}  // namespace wisplet::host
