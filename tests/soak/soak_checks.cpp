// The soak's invariants, each derived from the rules of the part of the program that keeps it.
#include "soak_checks.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/numbers.h"
#include "core/settings.h"
#include "platform/region_data.h"
#include "ui/menu_model.h"
#include "window/frm_view.h"

namespace wisplet::soak {
namespace {

// This caps the stored messages, not the count: a fault repeated at each check would otherwise
// keep adding strings for as long as the soak runs.
constexpr std::size_t kFirstKept = 20;

// The finite test is needed because infinity equals its own floor and would pass as a whole
// number.
bool Whole(double v) { return std::isfinite(v) && v == std::floor(v); }
bool Within(double v, double lo, double hi) { return v >= lo && v <= hi; }  // false for NaN

// v is one of the values k / divisor (k from lo to hi) as the motion code stores them: the
// quotient formed in double precision, then rounded to a 32-bit float.
bool Step(float v, int lo, int hi, double divisor) {
  // Infinity and NaN are turned away before any arithmetic, so the rounding below works on finite
  // values.
  if (!std::isfinite(v)) return false;
  // Recovers the nearest k, then repeats the stored computation and asks for the identical float.
  // With divisor 1000, 0.037f gives k = 37 and 37/1000 rounds back to the same float; 0.0375f
  // gives a neighbouring whole k whose quotient is another float, so it is refused.
  const double k = std::round(static_cast<double>(v) * divisor);
  return k >= lo && k <= hi && static_cast<float>(k / divisor) == v;
}

// Counts the marks one by one because Marked() gives a single index, from which a second mark
// could not be told.
int MarkedCount(const MenuArray& array) {
  int n = 0;
  for (int i = 0; i < array.Count(); ++i) n += array(i).Checked ? 1 : 0;
  return n;
}

// Nine significant digits are enough to tell any two 32-bit floats apart, so a value just off its
// step is still visible in the report. Text longer than the buffer is cut off, not overrun.
std::string Describe(const char* field, int view, double value) {
  char text[160];
  std::snprintf(text, sizeof text, "character %d: %s = %.9g out of its range", view, field, value);
  return text;
}

// The index must lie within the frame table, which the callers ensure by staying below
// gFrameCount. An empty result means the record did not parse, and callers report it.
std::optional<std::vector<platform::RegionRectPx>> FrameShape(Program& program, int index) {
  const FrameRegionRecord& record = program.gFrameRegion()[static_cast<std::size_t>(index)];
  return platform::ParseRegionData(record.Data(), record.RegionDataByteCount());
}

// Binary mode keeps the byte-order mark and the line ends as they are on disk, so size and first
// bytes can be checked. A file that cannot be opened reads as an empty string.
std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// The count rises for each violation, but only the first 20 texts are stored; from the 21st on,
// Count() is the sole trace.
void Violations::Add(std::uint64_t atMs, const std::string& what) {
  ++count_;
  if (first_.size() < kFirstKept) first_.push_back("at " + std::to_string(atMs) + " ms: " + what);
}

// Program, platform, plans and violations are kept by reference, so all four must outlive this
// object.
SoakChecks::SoakChecks(Program& program, fake::FakePlatform& fake,
                       const std::vector<FolderPlan>& plans, Violations& out)
    : program_(program), fake_(fake), plans_(plans), out_(out) {
  // Room for the characters is taken once here; MotionFields never resizes beyond this capacity,
  // so looking at the characters does not reallocate the vector in the middle of a heap
  // measurement.
  seen_.reserve(8);
  visited_.reserve(plans.size());
}

// Stamps the violation with the fake's virtual clock, not real time, so it can be placed in the
// simulated day.
void SoakChecks::Fail(const std::string& what) { out_.Add(fake_.NowMs(), what); }

// The pointer leads into the caller's plan list and holds only while that list is unchanged. An
// unknown name gives nullptr, which each caller has to test.
const FolderPlan* SoakChecks::Plan(const std::string& name) const {
  for (const FolderPlan& plan : plans_) {
    if (plan.name == name) return &plan;
  }
  return nullptr;
}

// Repeated visits add nothing, so the list is bounded by the number of different folders, however
// often the program switches between them.
void SoakChecks::NoteVisited(const std::string& folder) {
  if (std::find(visited_.begin(), visited_.end(), folder) == visited_.end()) visited_.push_back(folder);
}

// Limits are worked out anew from the fake's present screen on each call. A failed field is
// reported and the loop goes on, so one call can report several fields and characters.
void SoakChecks::MotionFields(bool topLevel) {
  ++checks_;
  const double screenW = fake_.ScreenWidth(), screenH = fake_.ScreenHeight();
  const double floorLine = static_cast<double>(fake_.TwipsPerPixelY()) *
                           (fake_.GetSystemMetrics(platform::SM_CYFULLSCREEN) +
                            fake_.GetSystemMetrics(platform::SM_CYCAPTION));
  // The highest a character can be: the strongest jump (149 twips a tick) made while it
  // already stands at the top edge, where the other modes can leave it, carrying its speed.
  const double highest = 149.0 * 148.0 / 2 + 149;
  // The formula takes falling speed to grow by one twip a tick, so a fall of d twips ends near
  // sqrt(2d). For d = 11175, the height of the strongest jump alone, that is 149.5, rounded up to
  // 150, and 152 with the margin of 2.
  const double fastestFall = std::ceil(std::sqrt(2 * (floorLine + highest))) + 2;
  // Ticks that may have passed since the last look, for telling a new pause from a countdown.
  const std::uint64_t ticks = (fake_.NowMs() - seenAtMs_) / 50 + 1;
  // Must follow the tick computation, which needs the previous time. If 120 ms have passed, ticks
  // is 120 / 50 + 1 = 3; updating first would make it 1 every time.
  seenAtMs_ = fake_.NowMs();

  const std::size_t n = program_.gViews.size();
  // Entries added here start with window 0 and no pause. Characters beyond the reserved capacity
  // get no entry and skip the countdown test below.
  if (seen_.size() != n) seen_.resize(std::min<std::size_t>(n, seen_.capacity()));
  for (std::size_t i = 0; i < n; ++i) {
    const frmView& v = *program_.gViews[i];
    const int number = static_cast<int>(i) + 1;
    const double w = CLng(v.Width()), h = CLng(v.Height());
    if (!Within(v.rndm, 0, 3)) Fail(Describe("rndm", number, v.rndm));
    if (!Within(v.rndx, -1, 99)) Fail(Describe("rndx", number, v.rndx));
    if (!Within(v.nwait, 0, 450)) Fail(Describe("nwait", number, v.nwait));
    if (i < seen_.size()) {
      // A pause starts at a multiple of 50 and counts down by one a drift tick.
      const std::int32_t before = seen_[i].hwnd == v.hwnd() ? seen_[i].nwait : 0;
      // Only a rise shows that a new pause began; an equal or lower value may be the old one
      // running down. A different window in this slot counts as starting from 0.
      if (v.nwait > before) {
        bool fromMultiple = false;
        // Steps back through the ticks that may have passed to find a legal start. With ticks = 3,
        // nwait 148 passes because 148 + 2 = 150, while 140 fails because none of 140 to 143 is a
        // multiple of 50.
        for (std::uint64_t k = 0; k <= ticks && !fromMultiple; ++k) {
          const std::int64_t start = v.nwait + static_cast<std::int64_t>(k);
          fromMultiple = start % 50 == 0 && start <= 450;
        }
        if (!fromMultiple) Fail(Describe("nwait (not a pause of 0..450 step 50 counting down)", number, v.nwait));
      }
      // Stored even after a failure, so a bad pause is reported when it appears and not again at
      // each look while it counts down.
      seen_[i] = {v.hwnd(), v.nwait};
    }
    // Before InitMotion every field is 0; the phases are set together.
    const bool phasesSet = !(v.xie == 0 && v.yie == 0 && v.xi == 0 && v.yi == 0 && v.xis == 0 && v.yis == 0);
    // The ranges below exclude 0, so a character not yet initialised would fail them. One nonzero
    // field among the six is enough to hold all to their ranges.
    if (phasesSet) {
      if (!Whole(v.xie) || !Within(v.xie, 18, 53)) Fail(Describe("xie", number, v.xie));
      if (!Whole(v.yie) || !Within(v.yie, 18, 53)) Fail(Describe("yie", number, v.yie));
      // The limit moves with xie: for xie = 18 the range is 1 to 18, for xie = 53 it is 36 to 53.
      if (!Within(v.xis, v.xie - 17.0, v.xie)) Fail(Describe("xis (against xie)", number, v.xis));
      if (!Within(v.yis, v.yie - 17.0, v.yie)) Fail(Describe("yis (against yie)", number, v.yis));
    }
    // Two grids are allowed: 0 to 0.099 in steps of 0.001, or 0.003 to 0.0129 in steps of 0.0001.
    // A value on either one passes.
    if (!Step(v.xi, 0, 99, 1000) && !Step(v.xi, 30, 129, 10000)) Fail(Describe("xi", number, v.xi));
    if (!Step(v.yi, 0, 129, 1000)) Fail(Describe("yi", number, v.yi));
    if (!Whole(v.xVelocInit) || !Within(v.xVelocInit, -35, 35)) Fail(Describe("xVelocInit", number, v.xVelocInit));
    // Negative speed is upwards, so the lower limit is the strongest jump and the upper one the
    // longest fall.
    if (!Whole(v.yVeloc) || !Within(v.yVeloc, -149, fastestFall)) Fail(Describe("yVeloc", number, v.yVeloc));
    // Every mode leaves the left edge within the screen (the frames are narrower than it); the
    // top edge is at most on the screen's bottom less the height, and no higher than a jump
    // can carry it.
    if (!Within(v.xPos, 0, screenW - w)) Fail(Describe("xPos", number, v.xPos));
    if (!Within(v.yPos, -highest, screenH - h)) Fail(Describe("yPos", number, v.yPos));
    // Inside a handler a drag may be under way with bMoving set, so that field too is judged only
    // at top level.
    if (topLevel) {
      if (!Within(v.poi, 0, program_.gFrameCount - 1)) Fail(Describe("poi", number, v.poi));
      if (v.bMoving) Fail(Describe("bMoving with no drag running", number, 1));
    }
  }
}

// The early returns guard the indexing further down: without a plan, a matching count and enough
// pictures, the loop would have nothing valid to compare.
void SoakChecks::FrameTable() {
  ++checks_;
  const FolderPlan* plan = Plan(program_.gCurrentFolder);
  if (plan == nullptr) return Fail("gCurrentFolder names no character folder: " + program_.gCurrentFolder);
  const int count = program_.gFrameCount;
  if (count != plan->ExpectedFrameCount() || !Within(count, 1, kMaxFrames)) {
    return Fail("gFrameCount " + std::to_string(count) + " for folder " + plan->name + ", expected " +
                std::to_string(plan->ExpectedFrameCount()));
  }
  if (!program_.pictureStore) return Fail("no picture store while frames are loaded");
  const auto& pics = program_.pictureStore->Pic;
  if (pics.size() < static_cast<std::size_t>(count)) return Fail("picture store holds fewer pictures than frames");
  const std::string prefix = program_.programFolder + platform::kPathSeparator + plan->name + platform::kPathSeparator;
  const double tppX = fake_.TwipsPerPixelX(), tppY = fake_.TwipsPerPixelY();
  int index = 0;
  for (const FramePlan& frame : plan->frames) {
    // A file that does not decode takes up no frame number. If the second of three files fails,
    // the third is frame 1, which is why index is kept apart from the position in the plan.
    if (!frame.decodes) continue;
    if (index >= count) break;
    const std::size_t i = static_cast<std::size_t>(index);
    // The cast gives null both for an empty slot and for a picture that is not the fake's own
    // kind, so both are reported as missing.
    const auto* picture = dynamic_cast<const fake::FakePicture*>(pics[i].get());
    if (picture == nullptr) {
      Fail("frame " + std::to_string(index) + " has no picture");
    } else {
      if (picture->Source() != prefix + frame.file) Fail("frame " + std::to_string(index) + " shows " + picture->Source());
      if (picture->Width() != frame.width || picture->Height() != frame.height) {
        Fail("frame " + std::to_string(index) + " picture has the wrong size");
      }
      // Exact comparison works because the expected value is rounded by CLng too; 100 pixels at 15
      // twips each must give exactly 1500.
      if (program_.gFrameWidth[i] != CLng(picture->Width() * tppX) ||
          program_.gFrameHeight[i] != CLng(picture->Height() * tppY)) {
        Fail("gFrameWidth/gFrameHeight of frame " + std::to_string(index) + " are not its pixels in twips");
      }
    }
    const auto shape = FrameShape(program_, index);
    if (!shape) {
      Fail("region record of frame " + std::to_string(index) + " is no valid region data");
    } else {
      for (const auto& r : *shape) {
        // Right and bottom may equal the picture's width and height, as they mark the edge just
        // past the last pixel.
        if (r.left < 0 || r.top < 0 || r.right > frame.width || r.bottom > frame.height) {
          Fail("region record of frame " + std::to_string(index) + " reaches outside its picture");
          // One report per frame is enough; a shape can consist of many rectangles.
          break;
        }
      }
    }
    // Advances after a failed frame too, so that the following frames are still compared with
    // their own files.
    ++index;
  }
}

void SoakChecks::WindowList() {
  ++checks_;
  const FolderPlan* plan = Plan(program_.gCurrentFolder);
  std::vector<platform::WindowId> live = fake_.LiveWindows(platform::WindowKind::Character);
  std::vector<platform::WindowId> views;
  for (const auto& v : program_.gViews) views.push_back(v->hwnd());
  std::sort(live.begin(), live.end());
  std::sort(views.begin(), views.end());
  // Both lists are sorted, so order of creation does not matter, while a leaked window, a lost one
  // or an equal number of different ones all fail.
  if (live != views) Fail("live character windows (" + std::to_string(live.size()) + ") are not gViews' (" + std::to_string(views.size()) + ")");
  static constexpr int kCounts[] = {1, 3, 5};
  const int countItem = program_.menu.mCountNum.Marked();
  // Item 1 marked, for example, calls for three characters. Without a mark the test is skipped, as
  // Menus reports that case.
  if (countItem >= 0 && program_.gViews.size() != static_cast<std::size_t>(kCounts[countItem])) {
    Fail("gViews holds " + std::to_string(program_.gViews.size()) + " characters, the count marked is " + std::to_string(kCounts[countItem]));
  }
  // Milliseconds by menu position, in the same order as kSpeeds in SettingsFiles; the two tables
  // and the menu must change together.
  static constexpr int kIntervals[] = {500, 250, 80};
  const int speedItem = program_.menu.mDousaSpeed.Marked();
  const int count = program_.gFrameCount;
  for (std::size_t i = 0; i < program_.gViews.size(); ++i) {
    const frmView& v = *program_.gViews[i];
    const std::string who = "character " + std::to_string(i + 1);
    const fake::FakeWindow* w = fake_.Window(v.hwnd());
    if (w == nullptr) {
      Fail(who + " has no window");
      // Everything below reads through w, so a character without a window is left after this one
      // report.
      continue;
    }
    if (!w->visible || !w->topmost || !w->hasShape) Fail(who + " is not visible, topmost and shaped");
    if (plan != nullptr && (w->width != plan->Frame0().width || w->height != plan->Frame0().height)) {
      Fail(who + " is not the size of frame 0");
    }
    // The shape and the picture are those of one frame of the current folder.
    int shown = -1;
    if (program_.pictureStore) {
      const auto& pics = program_.pictureStore->Pic;
      // Bounded by gFrameCount as well as by the store's size, so a picture beyond the current
      // frames does not count as one of them.
      for (int k = 0; k < count && k < static_cast<int>(pics.size()); ++k) {
        if (pics[static_cast<std::size_t>(k)] == w->picture) shown = k;
      }
    }
    if (shown < 0) {
      Fail(who + " shows no picture of the current frames");
    } else {
      const auto shape = FrameShape(program_, shown);
      // Picture and shape must belong to the same frame; a shape left over from the previous frame
      // is caught here.
      if (!shape || *shape != w->shape) Fail(who + " has a shape other than its frame's");
    }
    if (!fake_.TimerEnabled(v.Timer1.Id())) Fail(who + "'s animation timer is off");
    if (speedItem >= 0 && fake_.TimerInterval(v.Timer1.Id()) != kIntervals[speedItem]) {
      Fail(who + "'s animation interval is not the speed marked");
    }
  }
  const std::vector<platform::WindowId> handles = fake_.LiveWindows(platform::WindowKind::ControlHandle);
  if (handles.size() != 1 || handles[0] != program_.frmControl.hwnd) Fail("not exactly the one control handle");
  const std::vector<platform::WindowId> hidden = fake_.LiveWindows(platform::WindowKind::Hidden);
  // The size is compared first, so hidden[0] is read only when exactly one window exists.
  if (hidden.size() != (program_.pictureStore ? 1u : 0u) ||
      (program_.pictureStore && hidden[0] != program_.pictureStore->hwnd())) {
    Fail("hidden windows other than the one picture store: " + std::to_string(hidden.size()));
  }
  // One motion timer, one per character and one more while a picture store exists: three
  // characters with a store make five.
  const std::size_t timers = 1 + program_.gViews.size() + (program_.pictureStore ? 1 : 0);
  if (fake_.LiveTimerCount() != timers) {
    Fail("live timers " + std::to_string(fake_.LiveTimerCount()) + ", expected " + std::to_string(timers));
  }
  const platform::TimerId motion = program_.frmWork.Timer1.Id();
  // MotionFields turns elapsed time into ticks by dividing by 50, so its pause test depends on
  // this interval.
  if (!fake_.TimerEnabled(motion) || fake_.TimerInterval(motion) != 50) Fail("motion timer is not running at 50 ms");
}

void SoakChecks::Menus() {
  ++checks_;
  const frmMenu& menu = program_.menu;
  for (const MenuArray* array : {&menu.mCountNum, &menu.mLocation, &menu.mMoving, &menu.mDousaSpeed, &menu.mokiniiri}) {
    // No mark and several marks both fail here, which lets the other checks skip a comparison when
    // Marked() is negative.
    if (MarkedCount(*array) != 1) Fail(array->Name() + " has " + std::to_string(MarkedCount(*array)) + " marks");
  }
  const int moving = menu.mMoving.Marked();
  if (moving >= 0 && menu.mMoving(moving).Caption != program_.gMoveMode) Fail("mMoving's mark is not gMoveMode");
  if (menu.mokiniiri.Count() != static_cast<int>(plans_.size())) {
    Fail("mokiniiri has " + std::to_string(menu.mokiniiri.Count()) + " items");
  } else {
    for (int i = 0; i < menu.mokiniiri.Count(); ++i) {
      // Items must follow the order of the plans, not merely contain the same names.
      if (menu.mokiniiri(i).Caption != plans_[static_cast<std::size_t>(i)].name) Fail("mokiniiri item " + std::to_string(i) + " is " + menu.mokiniiri(i).Caption);
    }
  }
  const int favourite = menu.mokiniiri.Marked();
  if (favourite >= 0 && menu.mokiniiri(favourite).Caption != program_.gCurrentFolder) {
    Fail("the marked favourite is not gCurrentFolder");
  }
}

void SoakChecks::SettingsFiles() {
  ++checks_;
  const std::string& root = program_.programFolder;
  const frmMenu& menu = program_.menu;
  if (ReadAppSetting(root, "Setting", "Folder") != program_.gCurrentFolder) Fail("program settings file does not name gCurrentFolder");
  // These tables are indexed by the marked menu item further down, so their order has to match the
  // menus, not just their contents.
  static const char* const kCounts[] = {"1", "3", "5"};
  static const char* const kLocations[] = {"中心", "乱数"};
  static const char* const kMoves[] = {"静止", "直線", "浮遊", "跳ねる"};
  static const char* const kSpeeds[] = {"遅い", "普通", "速い"};
  auto accepted = [](const std::string& value, const auto& tokens) {
    return std::any_of(std::begin(tokens), std::end(tokens), [&](const char* t) { return value == t; });
  };
  for (const std::string& folder : visited_) {
    const std::string count = ReadCharSetting(root, folder, "Char", "Count");
    const std::string move = ReadCharSetting(root, folder, "Move", "Mode");
    const std::string location = ReadCharSetting(root, folder, "Location", "Mode");
    const std::string speed = ReadCharSetting(root, folder, "Anim", "Mode");
    if (!accepted(count, kCounts) || !accepted(move, kMoves) || !accepted(location, kLocations) || !accepted(speed, kSpeeds)) {
      Fail("settings file of " + folder + " holds a value the program does not accept");
    }
    // Only the current folder can be compared with the menus, since the marks describe that one;
    // other visited folders are held to the accepted values alone.
    if (folder == program_.gCurrentFolder) {
      const int c = menu.mCountNum.Marked(), l = menu.mLocation.Marked(), s = menu.mDousaSpeed.Marked();
      // Negative marks are tested first, because the comparisons after them use the marks as array
      // indexes.
      if (c < 0 || l < 0 || s < 0 || count != kCounts[c] || move != program_.gMoveMode ||
          location != kLocations[l] || speed != kSpeeds[s]) {
        Fail("settings file of " + folder + " disagrees with the menu marks");
      }
    }
    const std::filesystem::path file = std::filesystem::path(root) / folder / "WISPLET.ini";
    const std::string bytes = ReadWhole(file);
    // A file that gained lines with each save, instead of having its values replaced, would pass
    // the value checks but not this bound.
    if (bytes.size() > 1024) Fail("settings file of " + folder + " grew to " + std::to_string(bytes.size()) + " bytes");
    const FolderPlan* plan = Plan(folder);
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // file begins with the three bytes of the UTF-8 mark.
    if (plan != nullptr && plan->settingsWithBom && bytes.rfind("\xEF\xBB\xBF", 0) != 0) {
      Fail("settings file of " + folder + " lost its byte-order mark");
    }
  }
  // Nothing but what was put there and the settings files: no temporary file left behind.
  std::error_code ec;
  for (const FolderPlan& plan : plans_) {
    const std::vector<std::string> allowed = plan.AllowedNames();
    // With ec given, a folder that cannot be opened yields no entries instead of throwing.
    for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(root) / plan.name, ec)) {
      const std::string name = entry.path().filename().string();
      if (std::find(allowed.begin(), allowed.end(), name) == allowed.end()) Fail("stray file " + plan.name + "/" + name);
    }
  }
  for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
    const std::string name = entry.path().filename().string();
    // The program folder may hold its own settings file and the planned character folders, nothing
    // else; what lies inside those folders was compared above.
    if (name != "WISPLET.ini" && Plan(name) == nullptr) Fail("stray file in the program folder: " + name);
  }
}

// Reports without stopping anything, so the caller's further checks run even when the program is
// not at rest.
void SoakChecks::Quiet() {
  ++checks_;
  if (program_.HandlerDepth() != 0) Fail("a handler is still running");
  if (program_.HeldCommands() != 0) Fail("commands are still held back");
  if (fake_.ModalDepth() != 0) Fail("a modal loop is still open");
  if (fake_.Ended()) Fail("the program ended");
  // The last message is quoted, which is valid only because the list was just found not to be
  // empty.
  if (!fake_.Messages().empty()) Fail("a message box was shown: " + fake_.Messages().back().text);
}

// Quiet goes first because the others presume that no handler is running; if one is, its report
// precedes the failures it may cause. Each call adds six to ChecksRun().
void SoakChecks::All() {
  Quiet();
  MotionFields(true);
  FrameTable();
  WindowList();
  Menus();
  SettingsFiles();
}

}  // namespace wisplet::soak
