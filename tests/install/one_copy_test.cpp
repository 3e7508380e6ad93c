// One copy per program folder, however many starts come at once (a menu entry clicked twice,
// a login's autostart beside a click): the others end at once saying so, with or without a
// display, and the installed program's per-user folder is set up whole, once, whatever starts
// and imports race its set-up. The commands that change nothing of a run work beside one.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "e2e_fixture.h"
#include "install_support.h"
#include "test_process.h"
#include "test_zip.h"

namespace wisplet::install {
namespace {

namespace fs = std::filesystem;
using e2e::milliseconds;

constexpr int kPipSize = 72;  // the first shipped character, shown at the first start

std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Commands started all at once, each with its output in a file of its own.
class Crowd {
 public:
  pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& environment) {
    testsupport::SpawnOptions options;
    options.environment = environment;
    options.outputFile = (logs_.Path() / std::to_string(pids_.size())).string();
    pids_.push_back(testsupport::Spawn(argv, options));
    return pids_.back();
  }
  // Waits until all but `running` of them have ended, or the time is up; the wait status of
  // each, nothing for one still running.
  std::vector<std::optional<int>> Wait(milliseconds limit, std::size_t running = 0) {
    std::vector<std::optional<int>> statuses(pids_.size());
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      std::size_t ended = 0;
      for (std::size_t i = 0; i < pids_.size(); ++i) {
        if (!statuses[i]) statuses[i] = testsupport::WaitExit(pids_[i], milliseconds(0));
        if (statuses[i]) ++ended;
      }
      if (ended + running >= pids_.size() || std::chrono::steady_clock::now() >= end) return statuses;
      std::this_thread::sleep_for(milliseconds(20));
    }
  }
  pid_t Pid(std::size_t i) const { return pids_[i]; }
  std::string Output(std::size_t i) const { return Contents(logs_.Path() / std::to_string(i)); }
  ~Crowd() {
    for (const pid_t pid : pids_) testsupport::Stop(pid);
  }

 private:
  TempFolder logs_;
  std::vector<pid_t> pids_;
};

bool ExitedWith(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

// The per-user folder holds every shipped character as a folder of links to the install's
// files, each recorded as made; the problems found are returned.
std::string FolderProblems(const fs::path& folder, const fs::path& shipped) {
  std::string problems;
  const std::string settings = Contents(folder / "WISPLET.ini");
  for (const auto& character : fs::directory_iterator(shipped)) {
    const std::string name = character.path().filename().string();
    if (e2e::SettingValue(settings, "Shipped", name) != "Made") problems += name + " is not recorded; ";
    for (const auto& file : fs::directory_iterator(character.path())) {
      const fs::path link = folder / name / file.path().filename();
      if (!fs::is_symlink(link) || fs::read_symlink(link) != file.path())
        problems += link.string() + " is no link to the install; ";
    }
  }
  return problems;
}

class OneCopy : public e2e::DesktopTest {};

TEST_F(OneCopy, AHundredStartsAtOnceLeaveOneCopyRunningAndTheFolderWhole) {
  ScratchRoot root;
  ASSERT_TRUE(root.Ok());
  TempFolder home;
  const fs::path folder = home.Path() / ".local/share/wisplet";
  const std::vector<std::string> environment = {"HOME=" + home.Path().string(),
                                                "DISPLAY=" + DisplayName()};
  Crowd crowd;
  for (int i = 0; i < 100; ++i) ASSERT_GT(crowd.Start({root.Executable().string()}, environment), 0);
  // 99 end by themselves; the one left runs the mascot.
  ASSERT_TRUE(WaitUntil([&] { return WaitForCharacters(1, kPipSize, kPipSize).size() == 1; },
                        milliseconds(20000)));
  const std::vector<std::optional<int>> statuses = crowd.Wait(milliseconds(20000), 1);
  std::this_thread::sleep_for(milliseconds(500));
  int running = 0;
  pid_t runner = -1;
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    if (!statuses[i]) {
      ++running;
      runner = crowd.Pid(i);
      EXPECT_EQ(crowd.Output(i), "") << "the running copy said something";
      continue;
    }
    EXPECT_TRUE(ExitedWith(statuses[i], 0)) << "wait status " << *statuses[i];
    EXPECT_EQ(crowd.Output(i), "WISPLET is already running for " + folder.string() + "\n");
  }
  EXPECT_EQ(running, 1);
  EXPECT_EQ(Characters(kPipSize, kPipSize).size(), 1u) << "a second copy shows its characters";
  EXPECT_EQ(FolderProblems(folder, root.Path() / "usr/share/wisplet/characters"), "");

  // A second copy needs no display to say so.
  const Finished withoutDisplay = RunToEnd({root.Executable().string()}, {environment[0]});
  EXPECT_EQ(withoutDisplay.status, 0);
  EXPECT_EQ(withoutDisplay.output, "WISPLET is already running for " + folder.string() + "\n");

  // The commands that leave the run alone work beside it.
  TempFolder config;
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"--help"}, {"--version"}, {"--autostart", "on"}}) {
    std::vector<std::string> argv = {root.Executable().string()};
    argv.insert(argv.end(), command.begin(), command.end());
    const Finished run = RunToEnd(argv, {environment[0], "XDG_CONFIG_HOME=" + config.Path().string()});
    EXPECT_EQ(run.status, 0) << command[0] << ": " << run.output;
    EXPECT_EQ(run.output.find("already running"), std::string::npos) << run.output;
  }
  const std::string pack = (home.Path() / "pack.zip").string();
  testing::WriteZip(pack, {testing::ZipFile("Inu/01.bmp", Contents(folder / "Pip" / "01.bmp"))});
  const Finished imported = RunToEnd({root.Executable().string(), "--import", pack}, {environment[0]});
  EXPECT_EQ(imported.status, 0) << imported.output;
  EXPECT_TRUE(fs::is_regular_file(folder / "Inu" / "01.bmp"));

  // A copy killed outright leaves no lock behind: the next start runs.
  ASSERT_GT(runner, 0);
  kill(-runner, SIGKILL);
  ASSERT_TRUE(testsupport::WaitExit(runner, milliseconds(5000)).has_value());
  ASSERT_TRUE(WaitUntil([&] { return Characters(kPipSize, kPipSize).empty(); }, milliseconds(5000)));
  StartExecutable(root.Executable(), {environment[0]});
  EXPECT_EQ(WaitForCharacters(1, kPipSize, kPipSize).size(), 1u);
  EXPECT_TRUE(ProgramRunning());
}

TEST(SetUpRace, StartsAndImportsAtOnceSetTheFolderUpOnceAndLandEveryPack) {
  ScratchRoot root;
  ASSERT_TRUE(root.Ok());
  TempFolder home;
  const fs::path folder = home.Path() / ".local/share/wisplet";
  const fs::path shipped = root.Path() / "usr/share/wisplet/characters";
  const std::string frame = Contents(shipped / "Pip" / "01.bmp");
  constexpr int kEach = 10;
  std::vector<std::string> packs;
  for (int i = 0; i < kEach; ++i) {
    packs.push_back((home.Path() / ("pack" + std::to_string(i) + ".zip")).string());
    testing::WriteZip(packs.back(), {testing::ZipFile("Imp" + std::to_string(i) + "/01.bmp", frame)});
  }
  // Starts without a display set the folder up, take the run's lock, then end for want of a
  // display; imports set it up too and land their packs meanwhile.
  Crowd crowd;
  const std::vector<std::string> environment = {"HOME=" + home.Path().string()};
  for (int i = 0; i < kEach; ++i) {
    ASSERT_GT(crowd.Start({root.Executable().string()}, environment), 0);
    ASSERT_GT(crowd.Start({root.Executable().string(), "--import", packs[i]}, environment), 0);
  }
  const std::vector<std::optional<int>> statuses = crowd.Wait(milliseconds(60000));
  for (std::size_t i = 0; i < statuses.size(); ++i) {
    const std::string output = crowd.Output(i);
    ASSERT_TRUE(statuses[i].has_value()) << "still running: " << output;
    if (i % 2 == 1) {
      EXPECT_TRUE(ExitedWith(statuses[i], 0)) << output;
      EXPECT_TRUE(output.starts_with("wisplet: made the character folder Imp")) << output;
      EXPECT_EQ(std::count(output.begin(), output.end(), '\n'), 1) << output;
    } else {
      // One start may have held the run's lock while another looked: both end, one line each.
      EXPECT_TRUE(ExitedWith(statuses[i], 1) || ExitedWith(statuses[i], 0)) << output;
      EXPECT_TRUE(output == "wisplet: cannot open the X display: DISPLAY is not set\n" ||
                  output == "WISPLET is already running for " + folder.string() + "\n")
          << output;
    }
  }
  EXPECT_EQ(FolderProblems(folder, shipped), "");
  for (int i = 0; i < kEach; ++i)
    EXPECT_EQ(Contents(folder / ("Imp" + std::to_string(i)) / "01.bmp"), frame) << i;
}

// A lock that cannot be had (a read-only folder without a lock file, a folder or a pipe at the
// lock's name) leaves the program to run without it, saying so.
TEST(OneCopyLock, UnavailableLockIsSaidAndTheRunGoesOn) {
  for (const std::string kind : {"read-only folder", "folder", "pipe"}) {
    TempFolder folder;
    const fs::path lock = folder.Path() / ".wisplet.lock";
    if (kind == "pipe") {
      ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
    } else if (kind == "folder") {
      fs::create_directory(lock);
    } else {
      fs::permissions(folder.Path(), fs::perms::owner_write | fs::perms::group_write |
                                         fs::perms::others_write, fs::perm_options::remove);
    }
    const Finished run = RunToEnd({(e2e::BuiltProgramFolder() / "wisplet").string(), "--folder",
                                   folder.Path().string()});
    // It went on to look for the display, which the suite gives it none of.
    EXPECT_EQ(run.status, 1) << run.output;
    const std::string said = "wisplet: running without the lock that keeps a second copy from "
                             "starting for " + folder.Path().string() + ": ";
    EXPECT_TRUE(run.output.starts_with(said)) << kind << ": " << run.output;
    EXPECT_TRUE(run.output.ends_with("\nwisplet: cannot open the X display: DISPLAY is not set\n"))
        << run.output;
    EXPECT_EQ(std::count(run.output.begin(), run.output.end(), '\n'), 2) << run.output;
    if (kind == "read-only folder") {
      EXPECT_FALSE(fs::exists(lock)) << "a file was made in a read-only folder";
      fs::permissions(folder.Path(), fs::perms::owner_write, fs::perm_options::add);
    }
  }
}

}  // namespace
}  // namespace wisplet::install
