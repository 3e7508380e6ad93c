// A character window form's making and unmaking: its window and timer live as long as it does.
#include "window/view_form.h"

namespace wisplet {

frmView::frmView(platform::Platform& platform, platform::WindowKind kind)
    : Timer1(platform), Pic(1), platform_(platform), hwnd_(platform.CreateWindow(kind)) {}

frmView::~frmView() { platform_.DestroyWindow(hwnd_); }

}  // namespace wisplet
