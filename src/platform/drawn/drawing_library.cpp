// The drawing module behind its interface, and the entry point the shared object exports.
#include "platform/drawn/drawing_library.h"

#include <cstring>
#include <type_traits>
#include <utility>

#include "platform/drawn/dialog_layout.h"
#include "platform/drawn/start_pages.h"

namespace wisplet::platform::drawn {
namespace {

// Lends the image's pixels without copying them, so the result is good only while the image lives
// and is not redrawn.
drawing::Picture PictureOf(const Image& image) {
  return {image.Width(), image.Height(), image.Stride(), image.Data()};
}

// Puts the module's own menu behind the interface. Calls go through unchanged, except that Panes()
// turns the menu's views into pictures free of cairo types.
class DrawnMenu final : public drawing::Menu {
 public:
  DrawnMenu(const std::vector<MenuEntry>& entries, const Text& text, Clock& clock,
            const ScreenRect& workArea, int pointerX, int pointerY)
      : menu_(entries, text, clock, workArea, pointerX, pointerY) {}

  // The list is built anew at each call, but its pixels still belong to the menu. A view without a
  // picture gets an empty one, with null data and no size, so that the pane's id and place are
  // still reported.
  std::vector<drawing::Pane> Panes() override {
    std::vector<drawing::Pane> panes;
    for (const PaneView& view : menu_.Panes())
      panes.push_back({view.id, view.place,
                       view.picture != nullptr ? PictureOf(*view.picture) : drawing::Picture{}});
    return panes;
  }
  drawing::PaneChanges TakeUpdate() override { return menu_.TakeUpdate(); }
  void Motion(int pane, int x, int y) override { menu_.Motion(pane, x, y); }
  void Press(int pane, int button, int x, int y) override { menu_.Press(pane, button, x, y); }
  void Release(int pane, int button, int x, int y) override { menu_.Release(pane, button, x, y); }
  void Wheel(int pane, int notches) override { menu_.Wheel(pane, notches); }
  void Leave(int pane) override { menu_.Leave(pane); }
  void KeyPress(Key key) override { menu_.KeyPress(key); }
  void Timer() override { menu_.Timer(); }
  std::optional<std::int64_t> TimerDue() const override { return menu_.TimerDue(); }
  void Cancel() override { menu_.Cancel(); }
  bool Closed() const override { return menu_.Closed(); }
  std::optional<int> Chosen() const override { return menu_.Chosen(); }

  drawn::Menu& Inside() { return menu_; }

 private:
  // The qualifier is needed: inside this class plain Menu means the inherited drawing::Menu, which
  // is abstract and cannot be a member.
  drawn::Menu menu_;
};
// Pane ids pass through DrawnMenu untranslated, so both sides must use the same number for no
// pane. A difference stops the build here.
static_assert(drawing::Menu::kNoPane == Menu::kNoPane);

// Wraps a DialogView for both the version dialog and message boxes, which differ only in the
// layout they are given. Draw() goes through the view's Picture(), so calling it with nothing
// changed costs no redraw.
class DrawnDialog final : public drawing::Dialog {
 public:
  DrawnDialog(DialogLayout layout, const Text& text) : view_(std::move(layout), text) {}

  int Width() const override { return view_.Width(); }
  int Height() const override { return view_.Height(); }
  drawing::Picture Draw() override { return PictureOf(view_.Picture()); }
  bool Motion(int x, int y) override { return view_.Motion(x, y); }
  bool Press(int button, int x, int y) override { return view_.Press(button, x, y); }
  bool Release(int button, int x, int y) override { return view_.Release(button, x, y); }
  bool KeyPress(Key key) override { return view_.KeyPress(key); }
  bool KeyRelease(Key key) override { return view_.KeyRelease(key); }
  bool SetActive(bool active) override { return view_.SetActive(active); }
  void CloseRequested() override { view_.CloseRequested(); }
  bool Closed() const override { return view_.Closed(); }

  DialogView& Inside() { return view_; }

 private:
  DialogView view_;
};

// Translates between two separate enums by name, so their numeric values need not agree. None, and
// any value not listed, comes out as None. A new action needs a case here, or the backend will not
// see it.
drawing::TitleStrip::Action ActionOf(drawn::TitleStrip::Action action) {
  switch (action) {
    case drawn::TitleStrip::Action::Redraw: return drawing::TitleStrip::Action::Redraw;
    case drawn::TitleStrip::Action::StartMove: return drawing::TitleStrip::Action::StartMove;
    case drawn::TitleStrip::Action::Close: return drawing::TitleStrip::Action::Close;
    case drawn::TitleStrip::Action::None: break;
  }
  return drawing::TitleStrip::Action::None;
}

// Action without a qualifier is the interface's enum, inherited from the base class, so each
// result of the inner strip has to pass through ActionOf().
class DrawnStrip final : public drawing::TitleStrip {
 public:
  DrawnStrip(std::string title, int width, const Text& text) : strip_(std::move(title), width, text) {}

  int Width() const override { return strip_.Width(); }
  int Height() const override { return strip_.Height(); }
  drawing::Picture Draw() override { return PictureOf(strip_.Picture()); }
  Action Motion(int x, int y) override { return ActionOf(strip_.Motion(x, y)); }
  Action Press(int button, int x, int y) override { return ActionOf(strip_.Press(button, x, y)); }
  Action Release(int button, int x, int y) override {
    return ActionOf(strip_.Release(button, x, y));
  }
  Action Leave() override { return ActionOf(strip_.Leave()); }
  Action SetActive(bool active) override { return ActionOf(strip_.SetActive(active)); }

 private:
  drawn::TitleStrip strip_;
};

// Owns the one Text that everything opened from it works with. Its dialogs keep a reference to
// that Text, so the Drawing must be kept until they are gone.
class DrawnDrawing final : public drawing::Drawing {
 public:
  explicit DrawnDrawing(double dpi) : text_(dpi) {}

  double Dpi() const override { return text_.Dpi(); }
  std::unique_ptr<drawing::Menu> OpenMenu(const std::vector<MenuEntry>& entries, Clock& clock,
                                          const ScreenRect& workArea, int pointerX,
                                          int pointerY) override {
    return std::make_unique<DrawnMenu>(entries, text_, clock, workArea, pointerX, pointerY);
  }
  // The layout is measured with the same Text that the view later draws with, so sizes and glyphs
  // agree on the DPI.
  std::unique_ptr<drawing::Dialog> VersionDialog(const DialogModel& model) override {
    return std::make_unique<DrawnDialog>(LayOutDialog(model, text_), text_);
  }
  std::unique_ptr<drawing::Dialog> MessageBox(const std::string& text, MessageIcon icon) override {
    return std::make_unique<DrawnDialog>(LayOutMessageBox(text, icon, text_), text_);
  }
  std::unique_ptr<drawing::TitleStrip> Strip(const std::string& title, int width) override {
    return std::make_unique<DrawnStrip>(title, width, text_);
  }

  const Text& TextInside() const { return text_; }

 private:
  Text text_;
};

class DrawnLibrary final : public drawing::Library {
 public:
  // The static's initialiser runs only at the first call, even with several threads, and before
  // the DrawnDrawing below constructs its Text. Moving it after that line would lose this order.
  std::unique_ptr<drawing::Drawing> AtDpi(double dpi) const override {
    // Once, as the module is loaded and before the text starts fontconfig's thread: what the
    // loading read (the libraries' symbol and relocation tables) and the menu does not need.
    static const bool given = GiveBackStartPages();
    (void)given;
    // A new Drawing is made at each call and belongs to the caller. Nothing is cached here, so a
    // backend that wants to keep its fonts must hold on to the result.
    return std::make_unique<DrawnDrawing>(dpi);
  }
};

}  // namespace

// The object is made at the first call and the same one is returned from then on, which lets the
// entry point hand out its address. Callers do not own it, and the interface's protected
// destructor keeps them from deleting it.
const drawing::Library& Library() {
  static const DrawnLibrary library;
  return library;
}

const Text& TextOf(const drawing::Drawing& drawing) {
  return static_cast<const DrawnDrawing&>(drawing).TextInside();
}
Menu& MenuOf(drawing::Menu& menu) { return static_cast<DrawnMenu&>(menu).Inside(); }
DialogView& ViewOf(drawing::Dialog& dialog) { return static_cast<DrawnDialog&>(dialog).Inside(); }

}  // namespace wisplet::platform::drawn

// The shared object's entry point: the only name it exports.
extern "C" __attribute__((visibility("default"))) const wisplet::platform::drawing::Library*
wisplet_drawing_library(int interfaceVersion, const char* programVersion) {
  namespace drawing = wisplet::platform::drawing;
  // The interface number and the program version must both match exactly, as C++ classes and their
  // virtual tables cross this boundary. The null test stands before strcmp, which may not be given
  // a null pointer. A refusal is a plain nullptr, which the loader reports as a module of another
  // build.
  if (interfaceVersion != drawing::kInterfaceVersion || programVersion == nullptr ||
      std::strcmp(programVersion, WISPLET_VERSION) != 0)
    return nullptr;
  return &wisplet::platform::drawn::Library();
}

// Checked against the interface's type where the entry point is defined.
static_assert(std::is_same_v<decltype(&wisplet_drawing_library),
                             wisplet::platform::drawing::EntryPoint>);
