// Finding and loading the drawing module: only from the executable's own place, the first
// candidate that is this build's module, and a reason for each one that is not.
#include "platform/drawn/drawing_loader.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>

namespace wisplet::platform::drawing {
namespace {

TEST(DrawingModuleCandidates, LieBesideTheExecutableThenInThePrivateLibraryFolders) {
  struct Case {
    std::string executableFolder;
    std::vector<std::string> expected;
  };
  const std::string triplet = WISPLET_TEST_MULTIARCH;
  const auto installed = [&](const std::string& prefix) {
    std::vector<std::string> paths;
    if (!triplet.empty()) paths.push_back(prefix + "/lib/" + triplet + "/wisplet/wisplet-drawing.so");
    paths.push_back(prefix + "/lib/wisplet/wisplet-drawing.so");
    return paths;
  };
  const auto with = [](std::string first, std::vector<std::string> rest) {
    rest.insert(rest.begin(), std::move(first));
    return rest;
  };
  const std::vector<Case> cases = {
      {"/usr/bin", with("/usr/bin/wisplet-drawing.so", installed("/usr"))},
      {"/opt/w/", with("/opt/w/wisplet-drawing.so", installed("/opt"))},
      {"/", with("/wisplet-drawing.so", installed(""))},
      // No place known, or one that would depend on the current folder: nothing is looked at.
      {"", {}},
      {"build/program", {}},
      {".", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.executableFolder);
    EXPECT_EQ(ModuleCandidates(c.executableFolder), c.expected);
  }
}

TEST(DrawingModuleLoad, TakesTheFirstModuleOfThisBuildAndSaysWhyOthersWereNot) {
  // A shared object without the entry point: the C library the test runs with.
  Dl_info libc{};
  ASSERT_NE(dladdr(reinterpret_cast<void*>(&::dlopen), &libc), 0);
  const std::string missing = "/nonexistent/wisplet-drawing.so";

  const Loaded none = LoadFirst({missing, libc.dli_fname, WISPLET_FOREIGN_MODULE});
  EXPECT_EQ(none.library, nullptr);
  EXPECT_NE(none.error.find(missing), std::string::npos) << none.error;
  EXPECT_NE(none.error.find(std::string(libc.dli_fname) + ": not a drawing module"),
            std::string::npos) << none.error;
  EXPECT_NE(none.error.find(std::string(WISPLET_FOREIGN_MODULE) + ": a drawing module of another build"),
            std::string::npos) << none.error;
  EXPECT_EQ(LoadFirst({}).library, nullptr);

  const Loaded found = LoadFirst({missing, WISPLET_FOREIGN_MODULE, WISPLET_DRAWING_MODULE});
  ASSERT_NE(found.library, nullptr) << found.error;
  EXPECT_EQ(found.error, "");
  // It draws: a message box at 192 DPI, twice the size it has at 96.
  const std::unique_ptr<Drawing> at96 = found.library->AtDpi(96);
  const std::unique_ptr<Drawing> at192 = found.library->AtDpi(192);
  EXPECT_EQ(at192->Dpi(), 192);
  const std::unique_ptr<Dialog> small = at96->MessageBox("A message", MessageIcon::Error);
  const std::unique_ptr<Dialog> large = at192->MessageBox("A message", MessageIcon::Error);
  EXPECT_NEAR(large->Width(), 2 * small->Width(), 4);
  const Picture picture = large->Draw();
  ASSERT_NE(picture.data, nullptr);
  EXPECT_EQ(picture.Width(), large->Width());
  EXPECT_EQ(picture.Height(), large->Height());
  EXPECT_GE(picture.stride, picture.width * 4);
}

}  // namespace
}  // namespace wisplet::platform::drawing
