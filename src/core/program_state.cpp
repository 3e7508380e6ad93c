// The program's state: the frame table's storage, the services, and the picture store.
#include "core/program_state.h"

#include <cstdlib>

#include "window/view_form.h"

namespace wisplet {

ProgramState::ProgramState(platform::Platform& platform, std::unique_ptr<RandomSource> random)
    : gFrameRegionStore(std::make_unique<std::array<FrameRegionRecord, kMaxFrames>>()),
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

frmView& ProgramState::PictureStore() {
  if (!pictureStore) pictureStore = std::make_shared<frmView>(platform_, platform::WindowKind::Hidden);
  return *pictureStore;
}

std::vector<std::shared_ptr<platform::Picture>>& ProgramState::StorePictures() {
  return PictureStore().Pic;
}

void ProgramState::UnloadPictureStore() { pictureStore.reset(); }

}  // namespace wisplet
