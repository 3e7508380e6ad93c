// The soak: a program on the fake window system used for hours of virtual time with five
// characters — random menu commands (all but exit), drags, and presses that arrive inside the
// program's own yields (animation steps, spawning, frame loading), in every motion mode —
// checked after every command and every tick, and its heap compared between the first and the
// last hour.
//   wisplet_soak [--hours H] [--seed S]   (default: one simulated hour)
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "../program_fixture.h"
#include "core/program.h"
#include "core/settings.h"
#include "heap_count.h"
#include "soak_checks.h"
#include "soak_world.h"
#include "ui/menu_model.h"
#include "window/frm_view.h"

namespace wisplet::soak {
namespace {

struct Options {
  double hours = 1;
  std::uint64_t seed = 20261220;
};

constexpr std::uint64_t kTickMs = 50;
constexpr std::uint64_t kHourMs = 3600 * 1000;
// Growth allowed between the first and the last heap count: a few blocks that containers
// may keep for their largest size seen so far, nothing that grows with time.
constexpr std::int64_t kAllowedBlocks = 8;
constexpr std::int64_t kAllowedBytes = 4 * 1024;
constexpr std::int64_t kAllowedMallocBytes = 64 * 1024;

struct Counts {
  std::uint64_t commands[7] = {};  // count, location, motion, speed, favourite, version, queued
  std::uint64_t drags = 0, queuedDrags = 0, dialogs = 0, menus = 0;
  std::uint64_t injectedCommands = 0, injectedDrags = 0;  // pressed inside a yield
  std::uint64_t heldBack = 0;       // menus opened while another handler was running
  std::uint64_t nestedDrags = 0;    // drags run while another handler was running
  std::uint64_t modeMs[4] = {};    // virtual time spent in each motion mode
};

struct HeapSnapshot {
  double hour = 0;
  HeapCount heap;
};

class SoakTest : public ::testing::Test {
 public:
  explicit SoakTest(Options options) : options_(options), rng_(options.seed) {}

  void TestBody() override {
    const auto wallStart = std::chrono::steady_clock::now();
    Build();
    ASSERT_FALSE(fake_.Run([&] { program_->Start(); })) << "start-up ended the program";
    checks_->NoteVisited(program_->gCurrentFolder);
    checks_->All();
    ASSERT_EQ(program_->gViews.size(), 5u);
    // One visit of every folder first, so that what a first visit sets up for good (settings
    // files, the converters of their encodings) is in place before the first heap count.
    for (std::size_t i = 1; i <= plans_.size(); ++i) {
      Command(kCmdFavouriteBase + static_cast<int>(i % plans_.size()), false);
      Advance(1000);
    }

    const std::uint64_t end = static_cast<std::uint64_t>(options_.hours * kHourMs);
    // Heap counts once an hour, or twelve times in a run of an hour or less.
    const std::uint64_t every = options_.hours > 1 ? kHourMs : std::max<std::uint64_t>(end / 12, 1000);
    std::uint64_t nextCount = every;
    snapshots_.reserve(static_cast<std::size_t>(end / every) + 2);
    while (fake_.NowMs() < end && !fake_.Ended()) {
      if (fake_.NowMs() >= nextCount) {
        TakeHeapCount();
        nextCount += every;
        continue;
      }
      if (Uniform() < 0.15) ArmInjection();
      const double pick = Uniform();
      if (pick < 0.40) {
        Command(RandomCommand(), false);
      } else if (pick < 0.50) {
        Command(RandomCommand(), true);
      } else if (pick < 0.75) {
        Drag(false);
      } else if (pick < 0.80) {
        Drag(true);
      }
      Advance(static_cast<std::uint64_t>(Uniform() * 6000));
    }
    if (!fake_.Ended()) TakeHeapCount();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    Report(wall);

    for (const std::string& v : violations_.First()) ADD_FAILURE() << v;
    EXPECT_EQ(violations_.Count(), 0u) << "broken invariants";
    EXPECT_FALSE(fake_.Ended()) << "the program ended";
    ASSERT_GE(snapshots_.size(), 2u);
    const HeapCount first = snapshots_.front().heap, last = snapshots_.back().heap;
    EXPECT_LE(last.blocks - first.blocks, kAllowedBlocks) << "live heap blocks grew";
    EXPECT_LE(last.bytes - first.bytes, kAllowedBytes) << "live heap bytes grew";
    EXPECT_LE(last.mallocBytes - first.mallocBytes, kAllowedMallocBytes) << "malloc's bytes in use grew";
  }

 private:
  void Build() {
    fake_.SetProgramFolder(dir_.Path());
    fake_.SetScreenPixels(1024, 768);
    fake_.SetSystemMetric(platform::SM_CYFULLSCREEN, 700);
    fake_.SetSystemMetric(platform::SM_CYCAPTION, 20);
    fake_.SetLogging(false);  // a day of events must not pile up in the fake's records
    plans_ = BuildWorld(fake_, dir_.Fs(), "alpha");
    program_ = std::make_unique<Program>(fake_);
    checks_ = std::make_unique<SoakChecks>(*program_, fake_, plans_, violations_);

    answers_.reserve(8);
    fake_.onMenu = [this](const std::vector<platform::MenuEntry>& entries) -> std::optional<int> {
      ++counts_.menus;
      // The press on the handle is one handler; any more means a command to be held back.
      if (program_->HandlerDepth() > 1) ++counts_.heldBack;
      if (entries.size() != 7) Fail("the popup menu does not have its seven entries");
      if (answers_.empty()) {
        Fail("a menu opened that no press asked for");
        return std::nullopt;
      }
      const int chosen = answers_.front();
      answers_.erase(answers_.begin());
      return chosen;
    };
    fake_.onDialog = [this](fake::FakeDialog& dialog) {
      ++counts_.dialogs;
      if (dialog.Model().caption != "ﾊﾞｰｼﾞｮﾝ情報") Fail("version dialog has the wrong caption");
      if (fake_.PressMouse(program_->frmControl.hwnd, platform::kButtonRight)) Fail("the handle took a press under the dialog");
      // The characters go on while the dialog is open.
      if (!fake_.RunFor(static_cast<std::uint64_t>(Uniform() * 3000))) Fail("the program ended under the dialog");
      checks_->MotionFields(false);
    };
    fake_.onMessage = [this](const fake::RecordedMessage& m) { Fail("message box: " + m.text); };
    fake_.onYield = [this] {
      if (++yields_ % 61 == 0) checks_->MotionFields(false);
      if (injectIn_ > 0 && --injectIn_ == 0) Inject();
    };
    fake_.onDragStep = [this] {
      const frmView* dragged = Find(dragged_);
      if (dragged == nullptr) return;
      if (program_->HandlerDepth() > 1 && !inDrag_) ++counts_.nestedDrags;
      inDrag_ = true;
      if (!dragged->bMoving) Fail("a dragged character is not marked as moving");
      if (fake_.TimerEnabled(dragged->Timer1.Id())) Fail("a dragged character's animation timer runs");
      checks_->MotionFields(false);
    };
  }

  double Uniform() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  const frmView* Find(platform::WindowId hwnd) const {
    for (const auto& v : program_->gViews) {
      if (v->hwnd() == hwnd) return v.get();
    }
    return nullptr;
  }

  void Fail(const std::string& what) { violations_.Add(fake_.NowMs(), what); }

  int RandomCommand() {
    // Weights: count 3, spawn position 2, motion 4, speed 3, favourites 3, version 1.
    const int pick = Below(16);
    if (pick < 3) return kCmdCountBase + Below(3);
    if (pick < 5) return kCmdLocationBase + Below(2);
    if (pick < 9) return kCmdMovingBase + Below(4);
    if (pick < 12) return kCmdSpeedBase + Below(3);
    if (pick < 15) return kCmdFavouriteBase + Below(static_cast<int>(plans_.size()));
    return kCmdVersion;
  }

  static int Kind(int command) {
    if (command == kCmdVersion) return 5;
    if (command >= kCmdFavouriteBase) return 4;
    return command / 100 - 1;
  }

  // Nothing pressed that has not been served yet.
  bool Idle() const { return answers_.empty() && dragged_ == 0; }

  // A command chosen from the menu that a right press on the handle opens: now, or (queued)
  // at the event loop's next pass.
  void Command(int command, bool queued) {
    if (!Idle()) return;
    answers_.push_back(command);
    ++counts_.commands[queued ? 6 : Kind(command)];
    if (queued) {
      fake_.QueuePress(program_->frmControl.hwnd, platform::kButtonRight);
      return;
    }
    const std::uint64_t injected = injections_;
    if (fake_.Run([&] {
          if (!fake_.PressMouse(program_->frmControl.hwnd, platform::kButtonRight)) Fail("the handle refused a press");
        })) {
      Fail("the program ended on command " + std::to_string(command));
      return;
    }
    // A press that came inside the command's yields may have been held back and run after it,
    // changing what this one did; its answer may also still wait for a box to close.
    if (injections_ == injected) {
      if (!answers_.empty()) {
        Fail("the menu did not open");
        answers_.clear();
      }
      ExpectEffect(command);
    }
    AfterCommand();
  }

  // A press to come at a random one of the next yields, wherever the program is then: inside
  // an animation step, the spawner, a folder's frame loading, a drag or a dialog.
  void ArmInjection() {
    if (injectIn_ != 0) return;
    injectMenu_ = Below(2) == 0;
    injectCommand_ = RandomCommand();
    injectIn_ = 1 + static_cast<std::uint64_t>(Below(150));
  }

  void Inject() {
    if (injectMenu_) {
      ++injections_;
      ++counts_.injectedCommands;
      answers_.push_back(injectCommand_);
      fake_.QueuePress(program_->frmControl.hwnd, platform::kButtonRight);
      return;
    }
    if (program_->gViews.empty() || dragged_ != 0) return;
    ++injections_;
    ++counts_.injectedDrags;
    const frmView& view = *program_->gViews[static_cast<std::size_t>(Below(static_cast<int>(program_->gViews.size())))];
    fake_.ScriptDrag(RandomPath(nullptr, nullptr));
    dragged_ = view.hwnd();
    fake_.QueuePress(view.hwnd(), platform::kButtonLeft);
  }

  std::vector<fake::DragStep> RandomPath(int* dx, int* dy) {
    std::vector<fake::DragStep> steps(static_cast<std::size_t>(1 + Below(4)));
    for (fake::DragStep& step : steps) {
      step = {Below(121) - 60, Below(121) - 60, static_cast<std::uint64_t>(Below(400))};
      if (dx != nullptr) *dx += step.dx;
      if (dy != nullptr) *dy += step.dy;
    }
    return steps;
  }

  // What the command chosen is for, seen at once.
  void ExpectEffect(int command) {
    const frmMenu& menu = program_->menu;
    const std::string what = "command " + std::to_string(command) + " ";
    if (command >= kCmdFavouriteBase) {
      const std::size_t i = static_cast<std::size_t>(command - kCmdFavouriteBase);
      if (program_->gCurrentFolder != plans_[i].name) Fail(what + "did not switch to its folder");
    } else if (command >= kCmdSpeedBase) {
      static constexpr int kIntervals[] = {500, 250, 80};
      const int i = command - kCmdSpeedBase;
      if (menu.mDousaSpeed.Marked() != i) Fail(what + "did not mark its speed");
      for (const auto& v : program_->gViews) {
        if (v->Timer1.Interval() != kIntervals[i]) Fail(what + "did not set the animation interval");
      }
    } else if (command >= kCmdMovingBase) {
      const int i = command - kCmdMovingBase;
      if (menu.mMoving.Marked() != i || program_->gMoveMode != menu.mMoving(i).Caption) Fail(what + "did not set its motion");
    } else if (command >= kCmdLocationBase) {
      static const char* const kTokens[] = {"中心", "乱数"};
      const int i = command - kCmdLocationBase;
      if (menu.mLocation.Marked() != i ||
          ReadCharSetting(program_->programFolder, program_->gCurrentFolder, "Location", "Mode") != kTokens[i]) {
        Fail(what + "did not store its spawn position");
      }
    } else if (command >= kCmdCountBase) {
      static constexpr std::size_t kCounts[] = {1, 3, 5};
      const int i = command - kCmdCountBase;
      if (menu.mCountNum.Marked() != i || program_->gViews.size() != kCounts[i]) Fail(what + "did not make its count");
    }
  }

  void AfterCommand() {
    checks_->NoteVisited(program_->gCurrentFolder);
    checks_->All();
  }

  // A left press on a character and a scripted path for the pointer, then the release.
  void Drag(bool queued) {
    if (program_->gViews.empty() || !Idle()) return;
    const frmView& view = *program_->gViews[static_cast<std::size_t>(Below(static_cast<int>(program_->gViews.size())))];
    int dx = 0, dy = 0;
    fake_.ScriptDrag(RandomPath(&dx, &dy));
    dragged_ = view.hwnd();
    if (queued) {
      ++counts_.queuedDrags;
      fake_.QueuePress(view.hwnd(), platform::kButtonLeft);
      return;
    }
    ++counts_.drags;
    const fake::FakeWindow before = *fake_.Window(view.hwnd());
    const std::uint64_t injected = injections_;
    if (fake_.Run([&] { fake_.PressMouse(view.hwnd(), platform::kButtonLeft); })) {
      Fail("the program ended in a drag");
      return;
    }
    const fake::FakeWindow* after = fake_.Window(view.hwnd());
    // Nothing but the pointer moved the window while it was held (unless a command that came
    // in meanwhile has replaced the characters since).
    if (injections_ == injected &&
        (after == nullptr || after->left != before.left + dx || after->top != before.top + dy)) {
      Fail("a dragged character did not stay where it was dropped");
    }
    EndDrag();
    AfterCommand();
  }

  void EndDrag() {
    fake_.ScriptDrag({});
    dragged_ = 0;
    inDrag_ = false;
  }

  // Virtual time in ticks, every motion field checked after each; everything after each
  // second and whenever a queued press has been served.
  void Advance(std::uint64_t ms) {
    const std::uint64_t until = fake_.NowMs() + ms;
    while (fake_.NowMs() < until) {
      const bool waiting = !Idle();
      const std::uint64_t injected = injections_;
      const int mode = program_->menu.mMoving.Marked();
      const std::uint64_t before = fake_.NowMs();
      if (!fake_.RunFor(kTickMs)) {
        Fail("the program ended");
        return;
      }
      if (mode >= 0) counts_.modeMs[mode] += fake_.NowMs() - before;
      if (waiting || injections_ != injected) {
        // The loop serves every queued press before it returns.
        if (!answers_.empty()) Fail("a queued press on the handle opened no menu");
        answers_.clear();
        EndDrag();
        AfterCommand();
      } else if (fake_.NowMs() / 1000 != before / 1000) {
        AfterCommand();
      } else {
        checks_->MotionFields(true);
      }
    }
  }

  // The heap in one and the same state each time: the first folder with five characters.
  void TakeHeapCount() {
    injectIn_ = 0;
    Advance(kTickMs);  // serves whatever is still queued
    Command(kCmdFavouriteBase + 0, false);
    Command(kCmdCountBase + 2, false);
    Advance(1000);
    const double hour = static_cast<double>(fake_.NowMs()) / kHourMs;
    snapshots_.push_back({hour, CurrentHeap()});
    const HeapCount& h = snapshots_.back().heap;
    std::printf("soak: hour %6.2f  live blocks %8lld  live bytes %10lld  malloc bytes %10lld\n", hour,
                static_cast<long long>(h.blocks), static_cast<long long>(h.bytes),
                static_cast<long long>(h.mallocBytes));
    std::fflush(stdout);
  }

  void Report(double wallSeconds) const {
    const Counts& c = counts_;
    std::printf("soak: %.2f simulated hours in %.1f s (seed %llu)\n",
                static_cast<double>(fake_.NowMs()) / kHourMs, wallSeconds,
                static_cast<unsigned long long>(options_.seed));
    std::printf("soak: commands: count %llu, spawn position %llu, motion %llu, speed %llu, "
                "folder %llu, version %llu, queued for the loop's next pass %llu; menus opened %llu\n",
                (unsigned long long)c.commands[0], (unsigned long long)c.commands[1],
                (unsigned long long)c.commands[2], (unsigned long long)c.commands[3],
                (unsigned long long)c.commands[4], (unsigned long long)c.commands[5],
                (unsigned long long)c.commands[6], (unsigned long long)c.menus);
    std::printf("soak: pressed inside the program's yields: %llu commands, %llu drags; menus "
                "opened inside another handler (held back) %llu, drags inside one %llu\n",
                (unsigned long long)c.injectedCommands, (unsigned long long)c.injectedDrags,
                (unsigned long long)c.heldBack, (unsigned long long)c.nestedDrags);
    std::printf("soak: drags %llu, queued drags %llu, dialogs %llu, yields %llu, decodes %llu\n",
                (unsigned long long)c.drags, (unsigned long long)c.queuedDrags,
                (unsigned long long)c.dialogs, (unsigned long long)fake_.YieldCount(),
                (unsigned long long)fake_.DecodeCount());
    std::printf("soak: minutes in still / straight / drift / bounce: %.0f / %.0f / %.0f / %.0f\n",
                c.modeMs[0] / 60000.0, c.modeMs[1] / 60000.0, c.modeMs[2] / 60000.0, c.modeMs[3] / 60000.0);
    std::printf("soak: %llu checks, %llu broken invariants\n", (unsigned long long)checks_->ChecksRun(),
                (unsigned long long)violations_.Count());
    std::printf("soak: heap counted by %s\n", HeapCountMethod().c_str());
    if (snapshots_.size() >= 2) {
      const HeapSnapshot& a = snapshots_.front();
      const HeapSnapshot& b = snapshots_.back();
      std::printf("soak: heap at hour %.2f: %lld blocks, %lld bytes (malloc %lld); at hour %.2f: "
                  "%lld blocks, %lld bytes (malloc %lld); growth %+lld blocks, %+lld bytes, malloc "
                  "%+lld bytes (allowed %lld, %lld, %lld)\n",
                  a.hour, (long long)a.heap.blocks, (long long)a.heap.bytes,
                  (long long)a.heap.mallocBytes, b.hour, (long long)b.heap.blocks,
                  (long long)b.heap.bytes, (long long)b.heap.mallocBytes,
                  (long long)(b.heap.blocks - a.heap.blocks), (long long)(b.heap.bytes - a.heap.bytes),
                  (long long)(b.heap.mallocBytes - a.heap.mallocBytes), (long long)kAllowedBlocks,
                  (long long)kAllowedBytes, (long long)kAllowedMallocBytes);
    }
    std::fflush(stdout);
  }

  Options options_;
  std::mt19937_64 rng_;
  testing::TempFolder dir_;
  fake::FakePlatform fake_;
  std::vector<FolderPlan> plans_;
  std::unique_ptr<Program> program_;
  Violations violations_;
  std::unique_ptr<SoakChecks> checks_;
  std::vector<int> answers_;  // the menus' answers, in the order the presses were made
  platform::WindowId dragged_ = 0;
  bool inDrag_ = false;
  std::uint64_t injectIn_ = 0;  // yields until the armed press; 0 when none is armed
  bool injectMenu_ = false;
  int injectCommand_ = 0;
  std::uint64_t injections_ = 0;
  std::uint64_t yields_ = 0;
  Counts counts_;
  std::vector<HeapSnapshot> snapshots_;
};

}  // namespace
}  // namespace wisplet::soak

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  wisplet::soak::Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--hours" && i + 1 < argc) {
      options.hours = std::atof(argv[++i]);
    } else if (arg == "--seed" && i + 1 < argc) {
      options.seed = std::strtoull(argv[++i], nullptr, 10);
    } else {
      std::fprintf(stderr, "usage: %s [--hours H] [--seed S] [gtest flags]\n", argv[0]);
      return 2;
    }
  }
  if (!(options.hours > 0)) {
    std::fprintf(stderr, "--hours must be above 0\n");
    return 2;
  }
  ::testing::RegisterTest("Soak", "ProgramRunsForHours", nullptr, nullptr, __FILE__, __LINE__,
                          [options]() -> ::testing::Test* { return new wisplet::soak::SoakTest(options); });
  return RUN_ALL_TESTS();
}
