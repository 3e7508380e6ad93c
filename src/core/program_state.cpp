// The program's state: the frame table's storage, the services, and the picture store.
#include "core/program_state.h"

#include <cstdlib>
#include <new>
#include <type_traits>

#include "platform/host/exit_status.h"
#include "window/view_form.h"

namespace wisplet {
namespace {

// The frame table's region records, all zero. calloc hands a block this large out as fresh
// pages, which read as zero without being written: value-initialising the records instead
// would make all 1.6 MB of them resident at once.
ProgramState::FrameRegionTable* AllocateZeroedTable() {
  using Table = ProgramState::FrameRegionTable;
  // Bytes alone make up a record, so all-zero memory is a table of zero records.
  static_assert(std::is_trivially_copyable_v<Table> && std::is_trivially_destructible_v<Table>);
  void* memory = std::calloc(1, sizeof(Table));
  if (memory == nullptr) throw std::bad_alloc();
  return std::launder(static_cast<Table*>(memory));
}

}  // namespace

void ProgramState::FreeTable::operator()(FrameRegionTable* table) const { std::free(table); }

ProgramState::ProgramState(platform::Platform& platform, std::unique_ptr<RandomSource> random)
    : gFrameRegionStore(AllocateZeroedTable()),
      frmWork(platform),
      platform_(platform),
      random_(random ? std::move(random) : std::make_unique<MixingRandom>()) {}

void ProgramState::Message(const std::string& text, platform::MessageIcon icon) {
  platform_.ShowMessage(kMessageTitle, text, icon);
}

void ProgramState::Fatal(const std::string& text, platform::MessageIcon icon) {
  Message(text, icon);
  platform_.EndProgram();
  std::abort();  // never reached: ending the program does not return
}

void ProgramState::FailStart(const std::string& text, const std::string& problem) {
  // The line first: the box waits for its OK, and a terminal shows the line meanwhile.
  platform_.ReportProblem("cannot start: " + problem);
  Message(text, platform::MessageIcon::Error);
  platform_.EndProgram(host::kExitFailed);
  std::abort();  // never reached: ending the program does not return
}

frmView& ProgramState::PictureStore() {
  if (!pictureStore) pictureStore = std::make_shared<frmView>(platform_, platform::WindowKind::Hidden);
  return *pictureStore;
}

std::vector<std::shared_ptr<platform::Picture>>& ProgramState::StorePictures() {
  return PictureStore().Pic;
}

void ProgramState::UnloadPictureStore() { pictureStore.reset(); }

}  // namespace wisplet
