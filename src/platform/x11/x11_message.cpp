// Message boxes: the drawing module's message box (the text, the error icon or none, an OK
// button) in a dialog window centred on the primary monitor, as the window system centres
// its message boxes.
#include "platform/host/terminal.h"
#include "platform/x11/x11_dialog.h"
#include "platform/x11/x11_platform.h"

namespace wisplet::platform::x11 {

void X11Platform::ShowMessage(const std::string& title, const std::string& text,
                              MessageIcon icon) {
  drawing::Drawing* drawing = Drawing("the message box");
  if (drawing == nullptr) {
    // The message itself still reaches the user, on the terminal.
    host::Complain(host::OneLine(title + ": " + text));
    return;
  }
  DialogWindow box(*this, drawing->MessageBox(text, icon), title, true, false);
  box.Centre();
  box.RunModal();
}

}  // namespace wisplet::platform::x11
