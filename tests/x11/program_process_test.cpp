// The program as a process on a display of its own: it runs from a folder holding just the
// executable and a character, a lost display ends it without touching its settings, and
// without its drawing module beside it the menu cannot open but the characters run on.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_display.h"
#include "x11_test_support.h"

namespace wisplet::x11test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string Contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The root's children that carry the program's class.
int ProgramWindows(const Probe& probe) {
  int n = 0;
  for (xcb_window_t w : probe.Stacking())
    if (probe.Property(w, "WM_CLASS") == std::string("wisplet\0wisplet\0", 16) && probe.Mapped(w))
      ++n;
  return n;
}

// The executable alone (no drawing module beside it) and one character, Dot, of one frame.
bool MakeProgramFolder(const fs::path& programFolder) {
  fs::copy_file(WISPLET_EXECUTABLE, programFolder / "wisplet");
  fs::create_directory(programFolder / "Dot");
  return Convert({"-size", "12x10", "xc:#FFFFFF", "-fill", "#2040C0", "-draw",
                  "rectangle 2,2 9,7", "-type", "TrueColor",
                  "BMP3:" + QString::fromStdString((programFolder / "Dot" / "a.bmp").string())});
}

TEST(ProgramProcessTest, ALostDisplayEndsTheProgramWithoutWritingItsSettings) {
  TempFolder folder;
  const fs::path programFolder = folder.Path();
  ASSERT_TRUE(MakeProgramFolder(programFolder));

  auto display = std::make_unique<testsupport::VirtualDisplay>(640, 480);
  ASSERT_TRUE(display->Ok());
  QProcess program;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(display->Name()));
  environment.remove("WAYLAND_DISPLAY");  // the program is to run on this X display
  program.setProcessEnvironment(environment);
  program.start(QString::fromStdString((programFolder / "wisplet").string()), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  {
    Probe probe(display->Name().c_str());
    // The handle and one character.
    ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(probe) == 2; }, 10000ms));
  }
  // Start-up has written its settings by now.
  const fs::path settings[] = {programFolder / "WISPLET.ini", programFolder / "Dot" / "WISPLET.ini"};
  std::vector<std::string> before;
  std::vector<fs::file_time_type> times;
  for (const fs::path& p : settings) {
    ASSERT_TRUE(fs::exists(p)) << p;
    before.push_back(Contents(p));
    times.push_back(fs::last_write_time(p));
  }
  std::this_thread::sleep_for(50ms);

  display.reset();
  ASSERT_TRUE(program.waitForFinished(5000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_NE(program.exitCode(), 0);
  for (std::size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(Contents(settings[i]), before[i]);
    EXPECT_EQ(fs::last_write_time(settings[i]), times[i]);
  }
  EXPECT_EQ(fs::directory_entry(programFolder).exists(), true);
  // Nothing but the settings, the shipped files and the one-copy lock (an empty file that stays,
  // as removing a lock file races with the next start): no stray temporary file left behind.
  int entries = 0;
  for (const auto& e : fs::recursive_directory_iterator(programFolder)) {
    (void)e;
    ++entries;
  }
  // wisplet, .wisplet.lock, WISPLET.ini, Dot, Dot/a.bmp, Dot/WISPLET.ini
  EXPECT_EQ(entries, 6);
  EXPECT_TRUE(fs::is_regular_file(programFolder / ".wisplet.lock"));
}

TEST(ProgramProcessTest, WithoutItsDrawingModuleTheMenuSaysItCannotOpenAndTheProgramRunsOn) {
  TempFolder folder;
  const fs::path programFolder = folder.Path();
  ASSERT_TRUE(MakeProgramFolder(programFolder));
  testsupport::VirtualDisplay display(640, 480);
  ASSERT_TRUE(display.Ok());
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("DISPLAY", QString::fromStdString(display.Name()));
  QProcess program;
  program.setProcessEnvironment(environment);
  program.start(QString::fromStdString((programFolder / "wisplet").string()), {});
  ASSERT_TRUE(program.waitForStarted(5000));
  Probe probe(display.Name().c_str());
  ASSERT_TRUE(WaitUntil([&] { return ProgramWindows(probe) == 2; }, 10000ms));

  // Two right-clicks on the badge: each says, in one line, that the menu cannot open.
  QString said;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    QProcess click;
    click.setProcessEnvironment(environment);
    click.start("xdotool", {"mousemove", "7", "7", "click", "3"});
    ASSERT_TRUE(click.waitForFinished(5000));
    ASSERT_TRUE(WaitUntil([&] {
      program.waitForReadyRead(20);
      said += QString::fromUtf8(program.readAllStandardError());
      return said.count("the menu cannot open") == attempt;
    }, 5000ms)) << said.toStdString();
  }
  const QStringList lines = said.split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << said.toStdString();
  for (const QString& line : lines) {
    EXPECT_TRUE(line.startsWith("wisplet: the menu cannot open: the drawing module wisplet-drawing.so"))
        << line.toStdString();
    EXPECT_TRUE(line.contains((programFolder / "wisplet-drawing.so").c_str())) << line.toStdString();
  }
  // Still running, the handle and the character shown.
  EXPECT_EQ(program.state(), QProcess::Running);
  EXPECT_EQ(ProgramWindows(probe), 2);
  program.terminate();
  EXPECT_TRUE(program.waitForFinished(5000));
}

}  // namespace
}  // namespace wisplet::x11test
