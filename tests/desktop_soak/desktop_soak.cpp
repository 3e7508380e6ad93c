// The desktop soak's run: the desktop and the program started, the random actions, the samples
// and the checks at the end.
#include "desktop_soak.h"

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "test_process.h"

namespace wisplet::desktopsoak {
namespace {

using e2e::milliseconds;
using e2e::TopWindow;

// The test screen, as a laptop's.
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 800;

// A kB figure of /proc/PID/status, or -1.
std::int64_t StatusKb(pid_t pid, const std::string& field) {
  // Lines look like "VmRSS:   1234 kB". The colon belongs to the match so that a longer field name
  // beginning alike is not taken.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) != 0) continue;
    // strtoll skips the blanks before the number and stops at the unit.
    return std::strtoll(line.c_str() + field.size() + 1, nullptr, 10);
  }
  // Reached when the process is gone or has no such field.
  return -1;
}

// IceWM as a desktop has it, taskbar and all, except that the bare desktop takes no clicks: a
// drag whose press misses a moving character lands there, and must open no menu of IceWM's.
std::string WriteIceWmConfig() {
  std::string folder = (std::filesystem::temp_directory_path() / "wisplet-soak-icewm-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's in the string itself. On failure the empty result
  // tells Start to leave IceWM with its usual settings.
  if (mkdtemp(folder.data()) == nullptr) return {};
  // The unnamed stream closes at the end of this statement, so the file is complete before IceWM
  // reads it.
  std::ofstream(folder + "/preferences") << "UseRootButtons=0\nDesktopWinMenuButton=0\n"
                                            "DesktopWinListButton=0\nDesktopMenuButton=0\n";
  return folder;
}

// The pixel of the shape farthest inside it, near its middle: a press there hits the
// character though it moves on a step or its frame changes.
std::optional<std::pair<int, int>> InnerPixel(const e2e::Mask& mask) {
  // First the centre of mass of the set pixels. It may fall into a gap of the shape, so it serves
  // below only to choose between pixels of equal depth.
  double cx = 0, cy = 0;
  int n = 0;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x)
      if (mask.At(x, y)) cx += x, cy += y, ++n;
  if (n == 0) return std::nullopt;
  cx /= n;
  cy /= n;
  std::optional<std::pair<int, int>> best;
  int bestDepth = -1;
  double bestDistance = 0;
  for (int y = 0; y < mask.Height(); ++y)
    for (int x = 0; x < mask.Width(); ++x) {
      if (!mask.At(x, y)) continue;
      // Depth counts the full square rings of set pixels around this one. Ring d is the border of
      // a square of 2d + 1 pixels a side, and the cap of 6 means a filled block of 13 x 13.
      int depth = 0;
      while (depth < 6) {
        const int d = depth + 1;
        bool full = true;
        for (int i = -d; i <= d && full; ++i)
          full = mask.At(x + i, y - d) && mask.At(x + i, y + d) && mask.At(x - d, y + i) &&
                 mask.At(x + d, y + i);
        if (!full) break;
        depth = d;
      }
      const double distance = std::hypot(x - cx, y - cy);
      // Depth comes first, then nearness to the centre. In a solid 40 x 40 shape, the pixels at
      // least six away from the border share the depth 6, and one in the middle wins.
      if (depth > bestDepth || (depth == bestDepth && distance < bestDistance)) {
        best = {x, y};
        bestDepth = depth;
        bestDistance = distance;
      }
    }
  return best;
}

}  // namespace

// The seed fixes the sequence of random draws. Runs with the same seed can still part ways,
// because missed actions draw fewer numbers and the timing differs.
DesktopSoak::DesktopSoak(const SoakOptions& options)
    : options_(options), random_(options.seed) {}

DesktopSoak::~DesktopSoak() {
  // The order matters: the program goes first, then the desk, which uses the probe, then the
  // readers of the display and the window manager, and the display last, as the others depend on
  // it. IceWM's folder is removed once IceWM has gone.
  testsupport::Stop(program_);
  desk_.reset();
  server_.reset();
  probe_.reset();
  windowManager_.reset();
  display_.reset();
  if (!icewmConfig_.empty()) {
    // With an error code, remove_all reports a failure there instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(icewmConfig_, ignored);
  }
}

double DesktopSoak::Minutes() const {
  return std::chrono::duration<double>(e2e::Clock::now() - started_).count() / 60;
}

void DesktopSoak::Say(const std::string& line) const {
  std::printf("[%6.2f min] %s\n", Minutes(), line.c_str());
  // Flushed at once, so that the log is complete up to the last line even if the run is cut off.
  std::fflush(stdout);
}

// Records the problem and lets the run go on; whether to stop is left to the caller. One entry is
// enough to fail the verdict.
void DesktopSoak::Problem(const std::string& what) {
  problems_.push_back(what);
  Say("PROBLEM: " + what);
}

bool DesktopSoak::ProgramRunning() {
  if (program_ <= 0) return false;
  int status = 0;
  // Zero means that the child still runs. Otherwise this call has collected its exit status, which
  // can be had only once.
  if (waitpid(program_, &status, WNOHANG) == 0) return true;
  // Marks the program as gone, so later calls return early, the end is reported once, and the
  // destructor does not stop an unrelated process that got the same id.
  program_ = -1;
  std::ostringstream why;
  if (WIFEXITED(status)) why << "the program ended with status " << WEXITSTATUS(status);
  else if (WIFSIGNALED(status)) why << "the program was killed by signal " << WTERMSIG(status);
  else why << "the program ended";
  Problem(why.str());
  return false;
}

bool DesktopSoak::Start() {
  // Set before anything can fail, since Problem prints the minutes counted from here.
  started_ = e2e::Clock::now();
  display_ = std::make_unique<testsupport::VirtualDisplay>(
      kScreenWidth, kScreenHeight, testsupport::VirtualDisplay::Root::Black);
  if (!display_->Ok()) {
    Problem("Xvfb did not start");
    return false;
  }
  icewmConfig_ = WriteIceWmConfig();
  // Must be in the environment before the window manager starts, as it is looked up there at
  // start-up.
  if (!icewmConfig_.empty()) setenv("ICEWM_PRIVCFG", icewmConfig_.c_str(), 1);
  windowManager_ = std::make_unique<testsupport::WindowManager>(display_->Name(), milliseconds(500));
  if (!windowManager_->Ok()) {
    Problem("IceWM did not start");
    return false;
  }
  probe_ = std::make_unique<e2e::Probe>(display_->Name());
  server_ = std::make_unique<e2e::XResources>(display_->Name());
  if (!probe_->Ok() || !server_->Ok()) {
    Problem("cannot read the X server (it needs X-Resource 1.2)");
    return false;
  }
  desk_ = std::make_unique<e2e::Desk>(*probe_, display_->Name(), launcher_, badge_);
  program_ = launcher_.Start(folder_.Folder(), display_->Name());
  if (program_ <= 0) {
    Problem("the program did not start");
    return false;
  }
  // The starting folder counts as shown, so the warm-up goes to the others first.
  shown_[currentFolder_] = true;
  // Characters are recognised by the frame size of the current folder, here and in the later
  // lookups; currentFolder_ must therefore match what is on the screen.
  if (desk_->WaitForCharacters(3, Current().width, Current().height).size() != 3 ||
      !desk_->Badge()) {
    Problem("the program did not show its badge and three characters of " + currentFolder_);
    return false;
  }
  Say("the program runs on " + display_->Name() + " under IceWM, in " +
      folder_.Folder().Path().string());
  return true;
}

// Opens the badge's menu, walks to the item with the keyboard and takes it with Return. Done means
// that the menu has closed, not that the command has taken effect. Missed leaves the desktop
// usable for the next action; Fatal means that a menu cannot be closed and would block what
// follows.
DesktopSoak::Outcome DesktopSoak::Choose(const std::vector<int>& path) {
  const int w = Current().width, h = Current().height;
  if (!desk_->OpenMenu(w, h, milliseconds(3000))) {
    // A character standing over the badge takes the press.
    return Outcome::Missed;
  }
  const e2e::MenuWalk walk = desk_->WalkMenu(path, w, h);
  if (walk.result != e2e::MenuKey::Taken) {
    // Counts just the menus that opened and were then left with Escape; a menu that did not open
    // adds nothing here, though Act counts both as missed.
    ++abandoned_;
    if (!desk_->CloseMenus(w, h)) {
      Problem("the menu stayed open after Escape");
      return Outcome::Fatal;
    }
    return Outcome::Missed;
  }
  if (desk_->ChooseSelected(w, h)) return Outcome::Done;
  // A slow menu: Return may still take it away.
  if (e2e::WaitUntil([&] { return desk_->OtherWindows(w, h).empty(); }, milliseconds(10000)))
    return Outcome::Done;
  // Recorded as a problem even when Escape then closes the menu and the run can go on.
  Problem("the menu stayed open after Return");
  return desk_->CloseMenus(w, h) ? Outcome::Missed : Outcome::Fatal;
}

// Reads the count afresh from the current folder's settings file. It gives -1 without a file or
// entry, and atoi gives 0 for text that is no number, so callers take zero and below as no count.
int DesktopSoak::SettingsCount() const {
  const std::optional<std::string> file =
      folder_.Folder().ReadFile(SoakFolder::SettingsFileOf(currentFolder_));
  if (!file) return -1;
  const SettingsEntries read = ReadSettings(*file);
  const auto it = read.values.find({"Char", "Count"});
  return it == read.values.end() ? -1 : std::atoi(it->second.c_str());
}

// Waits first for the settings file and then for the windows. A positive count must be the one
// stored; zero accepts whatever positive count the folder holds and then expects that many. The
// windows in replaced were there before the command and are due to be replaced by it.
void DesktopSoak::ExpectCharacters(const std::vector<TopWindow>& replaced,
                                   const std::string& after, int count) {
  // The command runs once the menu has gone: the settings file takes its value a moment later.
  const auto written = [&] {
    const int stored = SettingsCount();
    return count > 0 ? stored == count : stored > 0;
  };
  if (!e2e::WaitUntil(written, milliseconds(5000))) {
    Problem("after " + after + " the settings file of " + currentFolder_ + " holds the count " +
            std::to_string(SettingsCount()));
    return;
  }
  // For a folder switch the expected number is known only now, after the wait has seen a positive
  // count.
  if (count <= 0) count = SettingsCount();
  const std::size_t shown = desk_->WaitForCharacters(static_cast<std::size_t>(count),
                                                      Current().width, Current().height,
                                                      milliseconds(10000), replaced)
                                .size();
  if (shown != static_cast<std::size_t>(count))
    Problem("after " + after + " the desktop shows " + std::to_string(shown) + " characters of " +
            currentFolder_ + ", its settings file says " + std::to_string(count));
}

DesktopSoak::Outcome DesktopSoak::ChooseCount() {
  const int i = std::uniform_int_distribution<int>(0, 2)(random_);
  // Taken before the menu is used, because afterwards the old windows can no longer be told from
  // the new.
  const std::vector<TopWindow> before = desk_->Characters(Current().width, Current().height);
  const Outcome outcome = Choose(e2e::menu::Count(i));
  if (outcome != Outcome::Done) return outcome;
  const std::string& value = kCountValues[static_cast<std::size_t>(i)];
  // Noted only after Done, and a later choice for the same folder overwrites it, so FinalChecks
  // compares the file with the last choice.
  chosen_[SoakFolder::SettingsFileOf(currentFolder_)][{"Char", "Count"}] = value;
  ExpectCharacters(before, "choosing the count " + value, std::atoi(value.c_str()));
  return outcome;
}

DesktopSoak::Outcome DesktopSoak::ChooseSetting(std::vector<int> (*place)(int), const char* section,
                                                const std::vector<std::string>& values) {
  // The same index picks the menu item and the expected value, so values must be in the order of
  // the menu. Nothing is waited for here; the stored value is checked at the end of the run.
  const int i = std::uniform_int_distribution<int>(0, static_cast<int>(values.size()) - 1)(random_);
  const Outcome outcome = Choose(place(i));
  if (outcome == Outcome::Done)
    chosen_[SoakFolder::SettingsFileOf(currentFolder_)][{section, "Mode"}] =
        values[static_cast<std::size_t>(i)];
  return outcome;
}

DesktopSoak::Outcome DesktopSoak::ChooseFavourite() {
  // Only folders with frames: the others end the program. During the warm-up, one not shown
  // yet when there is one, so that all have been shown by its end.
  std::vector<int> candidates, unseen;
  const std::vector<std::string>& favourites = folder_.Favourites();
  for (int i = 0; i < static_cast<int>(favourites.size()); ++i) {
    // The index has to stay the one in the full favourites list, as the menu also shows the
    // folders without frames.
    if (folder_.Find(favourites[static_cast<std::size_t>(i)]) == nullptr) continue;
    candidates.push_back(i);
    if (!shown_[favourites[static_cast<std::size_t>(i)]]) unseen.push_back(i);
  }
  // Growth is judged after the warm-up, so what a folder's first showing costs should fall before
  // its end. Later the choice is among all folders with frames.
  const std::vector<int>& from =
      !unseen.empty() && Minutes() < options_.warmupMinutes ? unseen : candidates;
  const int i = from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random_)];
  const std::string& name = favourites[static_cast<std::size_t>(i)];
  // Looked up while currentFolder_ still gives the old frame size.
  const std::vector<TopWindow> before = desk_->Characters(Current().width, Current().height);
  const Outcome outcome = Choose(e2e::menu::Favourite(i));
  if (outcome != Outcome::Done) return outcome;
  chosen_[SoakFolder::kProgramSettings][{"Setting", "Folder"}] = name;
  // The program names the folder it switches to in its settings file once its frames are in.
  std::string named;
  // Keeps the last name read in named, so that the message can tell what the file held when the
  // wait ran out.
  const auto folderNamed = [&] {
    if (const std::optional<std::string> file =
            folder_.Folder().ReadFile(SoakFolder::kProgramSettings)) {
      const SettingsEntries read = ReadSettings(*file);
      if (const auto it = read.values.find({"Setting", "Folder"}); it != read.values.end())
        named = it->second;
    }
    return named == name;
  };
  if (!e2e::WaitUntil(folderNamed, milliseconds(5000))) {
    Problem("chose the favourite " + name + ", the program settings file names " + named);
    // The run goes on with what the program shows.
    if (folder_.Find(named) == nullptr) return Outcome::Fatal;
  }
  // On success this equals the chosen name. Otherwise the run follows the folder that the file
  // names, so that the next lookups use the right frame size.
  currentFolder_ = named;
  shown_[named] = true;
  // A folder keeps the count stored there, or the program writes its default.
  ExpectCharacters(before, "switching to " + named, 0);
  return outcome;
}

DesktopSoak::Outcome DesktopSoak::ShowVersionDialog() {
  const Outcome outcome = Choose(e2e::menu::kVersion);
  if (outcome != Outcome::Done) return outcome;
  const int w = Current().width, h = Current().height;
  // At this point the menu has closed, so a window that is neither badge nor character is the
  // dialog.
  if (!e2e::WaitUntil([&] { return !desk_->OtherWindows(w, h).empty(); }, milliseconds(5000))) {
    Problem("バージョン情報 showed no dialog");
    return Outcome::Missed;
  }
  // It takes the keyboard a moment after it is mapped; its default button closes it.
  for (int attempt = 0; attempt < 5; ++attempt) {
    // A Return sent before the dialog has the keyboard is lost, hence up to five tries of 0.3 s
    // and at most 3 s of waiting, about 16.5 s together.
    std::this_thread::sleep_for(milliseconds(300));
    desk_->Xdotool({"key", "Return"});
    if (e2e::WaitUntil([&] { return desk_->OtherWindows(w, h).empty(); }, milliseconds(3000)))
      return Outcome::Done;
  }
  Problem("the version dialog did not close with Return");
  // An open dialog would keep the badge from taking the presses that later actions need.
  return Outcome::Fatal;
}

DesktopSoak::Outcome DesktopSoak::Drag() {
  const int w = Current().width, h = Current().height;
  const std::vector<TopWindow> characters = desk_->Characters(w, h);
  if (characters.empty()) return Outcome::Missed;
  const TopWindow& c =
      characters[std::uniform_int_distribution<std::size_t>(0, characters.size() - 1)(random_)];
  const std::optional<std::pair<int, int>> inner = InnerPixel(probe_->ShapeMask(c.id, w, h));
  const std::optional<e2e::Place> place = probe_->PlaceOf(c.id);
  // The shape has no set pixel, or the window has gone since the list was made.
  if (!inner || !place) return Outcome::Missed;
  // Without a work area from the window manager, the whole screen is used.
  const e2e::Place area =
      probe_->WorkArea().value_or(e2e::Place{0, 0, kScreenWidth, kScreenHeight});
  // The mask counts from the window's corner, so the window's place is added to get screen
  // coordinates.
  const int x = place->x + inner->first, y = place->y + inner->second;
  // Presses only well inside the work area: never on the taskbar, never near the badge.
  if (x < area.x + 32 || y < area.y + 32 || x > area.x + area.width - 16 ||
      y > area.y + area.height - 16)
    return Outcome::Missed;
  const auto within = [this](int from, int to) {
    // uniform_int_distribution needs its bounds in order; max keeps them so in an area narrower
    // than 80 pixels.
    return std::uniform_int_distribution<int>(from, std::max(from, to))(random_);
  };
  const int tx = within(area.x + 40, area.x + area.width - 40);
  const int ty = within(area.y + 40, area.y + area.height - 40);
  const auto at = [](int v) { return std::to_string(v); };
  // One command presses, goes half way, then to the target and releases, with pauses so that the
  // moves arrive as separate steps. Done means just that the input was sent: a moving character
  // may have slipped away from the press.
  desk_->Xdotool({"mousemove", at(x), at(y), "mousedown", "1", "sleep", "0.1", "mousemove",
                  at((x + tx) / 2), at((y + ty) / 2), "sleep", "0.1", "mousemove", at(tx), at(ty),
                  "sleep", "0.1", "mouseup", "1"});
  return Outcome::Done;
}

DesktopSoak::Outcome DesktopSoak::Act() {
  // Weights: drags and the commands that replace the characters come most often.
  enum Kind { kCount, kLocation, kMotion, kSpeed, kFavourite, kVersion, kDrag };
  static const char* const kNames[] = {"count", "spawn position", "motion", "speed",
                                       "folder switch", "version dialog", "drag"};
  // The weights follow the order of Kind, as do the names above, so a new kind needs a place in
  // all three. They add up to 16: a drag comes in 4 of 16 draws, the version dialog in 1.
  std::discrete_distribution<int> pick({3, 1, 2, 2, 3, 1, 4});
  const int kind = pick(random_);
  Outcome outcome = Outcome::Missed;
  switch (kind) {
    case kCount: outcome = ChooseCount(); break;
    case kLocation: outcome = ChooseSetting(e2e::menu::Location, "Location", kLocationValues); break;
    case kMotion: outcome = ChooseSetting(e2e::menu::Motion, "Move", kMotionValues); break;
    case kSpeed: outcome = ChooseSetting(e2e::menu::Speed, "Anim", kSpeedValues); break;
    case kFavourite: outcome = ChooseFavourite(); break;
    case kVersion: outcome = ShowVersionDialog(); break;
    case kDrag: outcome = Drag(); break;
  }
  // A success ends the row of misses that Run watches. Fatal changes no counter, as the run stops
  // on it.
  if (outcome == Outcome::Done) {
    ++actions_;
    ++done_[kNames[kind]];
    missedInARow_ = 0;
  } else if (outcome == Outcome::Missed) {
    ++missed_;
    ++missedInARow_;
  }
  return outcome;
}

Sample DesktopSoak::TakeSample() {
  Sample s;
  s.minute = Minutes();
  s.actions = actions_;
  s.rssKb = StatusKb(program_, "VmRSS");
  // If the server knows no client of the program, the server figures keep the values a new Sample
  // has.
  if (const std::optional<e2e::ServerResources> r = server_->Of(program_)) {
    s.clients = r->clients;
    s.windows = r->windows;
    s.pixmaps = r->pixmaps;
    s.pixmapBytes = r->pixmapBytes;
  }
  s.folder = currentFolder_;
  // Counted from the windows on the screen, not taken from the settings file, so the table shows
  // what was really there.
  s.characters = static_cast<int>(desk_->Characters(Current().width, Current().height).size());
  s.frames = Current().frames;
  s.frameBytes = Current().frameBytes;
  return s;
}

void DesktopSoak::FinalChecks() {
  const int w = Current().width, h = Current().height;
  // The program's windows: the badge and the characters of the current count, no others.
  if (!desk_->Badge()) Problem("the badge is gone");
  // No waiting here: the last action and the pause after it are over, so file and desktop should
  // already agree.
  const int count = SettingsCount();
  const std::size_t characters = desk_->Characters(w, h).size();
  if (count <= 0 || characters != static_cast<std::size_t>(count))
    Problem("the desktop shows " + std::to_string(characters) + " characters of " +
            currentFolder_ + ", its settings file says " + std::to_string(count));
  // With menus and dialogs closed, a window that is neither badge nor character is left over.
  for (const TopWindow& other : desk_->OtherWindows(w, h))
    Problem("a stray window of the program: " + std::to_string(other.width) + " x " +
            std::to_string(other.height) + " at " + std::to_string(other.x) + ", " +
            std::to_string(other.y));
  for (const std::string& p : folder_.CheckSettings(chosen_)) Problem(p);
  for (const std::string& p : folder_.CheckOtherFiles()) Problem(p);
  // A run too short to judge is not a failure; the other checks still decide the verdict.
  if (CanJudgeGrowth(samples_, options_.warmupMinutes)) {
    for (const std::string& p : GrowthBeyondNoise(samples_, options_.warmupMinutes, options_.noise))
      Problem(p);
  } else {
    Say("too short a run to judge growth: it takes ten samples after the warm-up");
  }
}

bool DesktopSoak::Run() {
  std::printf("desktop soak: %.1f minutes, a sample every %.0f s, seed %u\n", options_.minutes,
              options_.sampleSeconds, options_.seed);
  if (Start()) {
    // A first sample before any action, the starting point of the table.
    samples_.push_back(TakeSample());
    // The interval is given in seconds but compared in minutes: 60 s becomes 1.
    double nextSample = options_.sampleSeconds / 60;
    std::uniform_int_distribution<int> pause(300, 2500);
    bool fatal = false;
    while (!fatal && Minutes() < options_.minutes) {
      if (Act() == Outcome::Fatal) fatal = true;
      // Asked after each action, since a program that ended would otherwise show up as a row of
      // misses. program_ is then -1, which also skips the last sample, the final checks and the
      // screenshot.
      if (!ProgramRunning()) break;
      // A single miss is normal, such as a character standing over the badge; twenty in a row mean
      // that the program no longer responds to the actions.
      if (missedInARow_ >= 20) {
        Problem("twenty actions in a row did not come through");
        fatal = true;
      }
      std::this_thread::sleep_for(milliseconds(pause(random_)));
      if (Minutes() >= nextSample) {
        samples_.push_back(TakeSample());
        // Advanced from the due time and not from now, so a long action delays one sample without
        // shifting the later ones.
        nextSample += options_.sampleSeconds / 60;
      }
    }
    // After a fatal outcome a menu or dialog may still be open, which the final checks would
    // report as a stray window.
    if (program_ > 0 && !fatal) {
      samples_.push_back(TakeSample());
      FinalChecks();
    }
    // Taken while the display still runs; the destructor shuts it down later.
    if (program_ > 0 && !problems_.empty()) {
      const e2e::Screenshot shot = probe_->Capture();
      const std::filesystem::path file = e2e::OutputFolder() / "wisplet-desktop-soak-end.png";
      const std::vector<std::uint8_t> png = e2e::EncodePng(shot.width, shot.height, shot.pixels);
      std::ofstream(file, std::ios::binary)
          .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
      std::printf("screenshot at the end: %s\n", file.c_str());
    }
  }
  // The report is printed after a failed start as well, then with no samples and no actions.
  std::printf("\n%s\n", Table(samples_).c_str());
  std::printf("actions done: %d (", actions_);
  bool first = true;
  for (const auto& [kind, n] : done_) {
    std::printf("%s%s %d", first ? "" : ", ", kind.c_str(), n);
    first = false;
  }
  std::printf("); not come through: %d (menus left with Escape: %d)\n", missed_, abandoned_);
  std::printf("noise allowed after minute %.0f: resident memory %lld kB, own windows %lld, own "
              "pixmaps %lld, own pixmap bytes %lld\n",
              options_.warmupMinutes, static_cast<long long>(options_.noise.rssKb),
              static_cast<long long>(options_.noise.windows),
              static_cast<long long>(options_.noise.pixmaps),
              static_cast<long long>(options_.noise.pixmapBytes));
  if (problems_.empty()) {
    // Flatness is claimed only when there were enough samples to judge it.
    std::printf("verdict: PASSED (%sno stray windows, settings files intact)\n",
                CanJudgeGrowth(samples_, options_.warmupMinutes) ? "flat after the warm-up, " : "");
    return true;
  }
  std::printf("verdict: FAILED, %zu problems:\n", problems_.size());
  for (const std::string& p : problems_) std::printf("  %s\n", p.c_str());
  return false;
}

}  // namespace wisplet::desktopsoak
