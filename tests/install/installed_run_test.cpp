// The installed program run from a relocated install with a fresh home, as a person starts it
// the first time: the badge and the shipped character come up, choices last across a restart,
// and the settings go to the home, never into the install.
#include "e2e_fixture.h"
#include "install_support.h"

namespace wisplet::install {
namespace {

namespace fs = std::filesystem;
using e2e::milliseconds;

// The first shipped character in name order, Pip, is the one shown at the first start.
constexpr int kPipSize = 72;

class InstalledRun : public e2e::DesktopTest {};

TEST_F(InstalledRun, KeepsTheUsersChoicesInTheHomeAndWritesNothingIntoTheInstall) {
  ScratchRoot root;
  ASSERT_TRUE(root.Ok());
  TempFolder home;
  const auto installed = FolderState(root.Path());
  const std::vector<std::string> environment = {"HOME=" + home.Path().string()};

  StartExecutable(root.Executable(), environment);
  ASSERT_TRUE(WaitUntil([&] { return Badge().has_value(); }, milliseconds(10000)));
  const std::vector<e2e::TopWindow> first = WaitForCharacters(1, kPipSize, kPipSize);
  ASSERT_EQ(first.size(), 1u);
  Choose(e2e::menu::Count(1), kPipSize, kPipSize);  // 3
  ASSERT_EQ(WaitForCharacters(3, kPipSize, kPipSize, milliseconds(5000), first).size(), 3u);

  StopProgram();
  StartExecutable(root.Executable(), environment);
  EXPECT_EQ(WaitForCharacters(3, kPipSize, kPipSize).size(), 3u);
  ASSERT_TRUE(Badge().has_value());

  const fs::path folder = home.Path() / ".local/share/wisplet";
  EXPECT_TRUE(fs::is_symlink(folder / "Pip" / "01.bmp"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(folder / "Pip" / "WISPLET.ini")));
  EXPECT_TRUE(fs::is_regular_file(folder / "WISPLET.ini"));
  StopProgram();
  EXPECT_EQ(FolderState(root.Path()), installed);
}

}  // namespace
}  // namespace wisplet::install
