// The version dialog and the message boxes in top-level windows of the program's connection:
// their hints to the window manager, the frame it puts around them, and their modal loop.
#include "platform/x11/x11_dialog.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/drawn/drawing_loader.h"
#include "platform/x11/x11_keys.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_units.h"

namespace wisplet::platform::x11 {
namespace {

constexpr std::uint32_t kDialogEvents =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE |
    XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE | XCB_EVENT_MASK_BUTTON_PRESS |
    XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION;

// WM_NORMAL_HINTS as ICCCM lays it out: 18 words, the first the flags.
enum SizeHintFlags : std::uint32_t {
  kUserPosition = 1, kProgramPosition = 4, kMinSize = 16, kMaxSize = 32, kWinGravity = 512
};
constexpr std::uint32_t kStaticGravity = 10;  // the position given is the client area's

void SetText(const Connection& connection, xcb_window_t window, xcb_atom_t property,
             const std::string& utf8) {
  xcb_change_property(connection.Raw(), XCB_PROP_MODE_REPLACE, window, property,
                      connection.Atom().UTF8_STRING, 8, static_cast<std::uint32_t>(utf8.size()),
                      utf8.data());
}

}  // namespace

DialogWindow::DialogWindow(X11Platform& platform, std::unique_ptr<drawing::Dialog> view,
                           const std::string& caption, bool closeButton, bool showInTaskbar)
    : platform_(platform), view_(std::move(view)),
      closeButton_(closeButton) {
  const Connection& connection = platform.Conn();
  xcb_connection_t* c = connection.Raw();
  const Atoms& a = connection.Atom();
  window_ = std::make_unique<ImageWindow>(connection, ScreenRect{0, 0, Width(), Height()}, false,
                                          kDialogEvents);
  const xcb_window_t w = window_->Id();
  platform.AddOwnWindow(w);
  SetText(connection, w, a._NET_WM_NAME, caption);
  SetText(connection, w, a.WM_NAME, caption);
  SetProgramIcon(connection, w);
  std::vector<xcb_atom_t> protocols = {a.WM_DELETE_WINDOW};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a.WM_PROTOCOLS, XCB_ATOM_ATOM, 32, 1,
                      protocols.data());
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, a._NET_WM_WINDOW_TYPE, XCB_ATOM_ATOM, 32, 1,
                      &a._NET_WM_WINDOW_TYPE_DIALOG);
  // The window manager gives it the keyboard when it asks, and shows it at once.
  const std::uint32_t wmHints[9] = {1 | 2, 1, 1, 0, 0, 0, 0, 0, 0};
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_HINTS, XCB_ATOM_WM_HINTS, 32, 9,
                      wmHints);
  // A fixed size, at the place the program gives.
  std::uint32_t size[18] = {};
  size[0] = kUserPosition | kProgramPosition | kMinSize | kMaxSize | kWinGravity;
  size[5] = size[7] = static_cast<std::uint32_t>(Width());
  size[6] = size[8] = static_cast<std::uint32_t>(Height());
  size[17] = kStaticGravity;
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_NORMAL_HINTS,
                      XCB_ATOM_WM_SIZE_HINTS, 32, 18, size);
  // Modal, and above the characters, which stay above every other window: a dialog partly
  // under a character could not be reached.
  std::vector<xcb_atom_t> states = {a._NET_WM_STATE_MODAL, a._NET_WM_STATE_ABOVE};
  if (!showInTaskbar) {
    states.push_back(a._NET_WM_STATE_SKIP_TASKBAR);
    states.push_back(a._NET_WM_STATE_SKIP_PAGER);
  }
  connection.AddNetWmStates(w, states);
  connection.Sync();
  frame_ = platform.FrameExtents(w);
}

DialogWindow::~DialogWindow() {
  platform_.RemoveOwnWindow(Id());
  platform_.Flush();
}

void DialogWindow::PlaceFrame(int x, int y) {
  const std::uint32_t values[] = {static_cast<std::uint32_t>(x + frame_[0]),
                                  static_cast<std::uint32_t>(y + frame_[2])};
  xcb_configure_window(platform_.Conn().Raw(), Id(), XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                       values);
  std::uint32_t size[18] = {};
  size[0] = kUserPosition | kProgramPosition | kMinSize | kMaxSize | kWinGravity;
  size[1] = values[0];
  size[2] = values[1];
  size[5] = size[7] = static_cast<std::uint32_t>(Width());
  size[6] = size[8] = static_cast<std::uint32_t>(Height());
  size[17] = kStaticGravity;
  xcb_change_property(platform_.Conn().Raw(), XCB_PROP_MODE_REPLACE, Id(),
                      XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18, size);
}

void DialogWindow::Centre() {
  const ScreenRect& on = platform_.Layout().primary;
  const int outerWidth = Width() + frame_[0] + frame_[1];
  const int outerHeight = Height() + frame_[2] + frame_[3];
  PlaceFrame(on.x + (on.width - outerWidth) / 2, on.y + (on.height - outerHeight) / 2);
}

bool DialogWindow::HandleEvent(const xcb_generic_event_t* event) {
  const xcb_window_t w = Id();
  bool changed = false;
  switch (event->response_type & 0x7f) {
    case XCB_EXPOSE: {
      const auto* e = reinterpret_cast<const xcb_expose_event_t*>(event);
      if (e->window != w) return false;
      if (e->count == 0) window_->Put(view_->Draw());
      // Shown at last (inside its frame, where there is a window manager): it takes the
      // keyboard, so that Enter reaches it, and stands above the characters.
      if (!focused_) {
        focused_ = true;
        TakeFocus();
        platform_.KeepAbove(w);
      }
      return true;
    }
    case XCB_MAP_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_map_notify_event_t*>(event);
      return e->window == w;
    }
    case XCB_MAPPING_NOTIFY:
      keys_->Reload();
      return false;
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto* e = reinterpret_cast<const xcb_focus_in_event_t*>(event);
      if (e->event != w) return false;
      if (e->detail == XCB_NOTIFY_DETAIL_POINTER) return true;
      changed = view_->SetActive((event->response_type & 0x7f) == XCB_FOCUS_IN);
      break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
      const auto* e = reinterpret_cast<const xcb_key_press_event_t*>(event);
      if (e->event != w) return false;
      const drawn::Key key = keys_->Map(e->detail);
      changed = (event->response_type & 0x7f) == XCB_KEY_PRESS ? view_->KeyPress(key)
                                                                : view_->KeyRelease(key);
      break;
    }
    case XCB_BUTTON_PRESS:
    case XCB_BUTTON_RELEASE: {
      const auto* e = reinterpret_cast<const xcb_button_press_event_t*>(event);
      if (e->event != w) return false;
      const int button = ButtonOf(e->detail);
      if (button == 0) return true;
      changed = (event->response_type & 0x7f) == XCB_BUTTON_PRESS
                    ? view_->Press(button, e->event_x, e->event_y)
                    : view_->Release(button, e->event_x, e->event_y);
      break;
    }
    case XCB_MOTION_NOTIFY: {
      const auto* e = reinterpret_cast<const xcb_motion_notify_event_t*>(event);
      if (e->event != w) return false;
      changed = view_->Motion(e->event_x, e->event_y);
      break;
    }
    case XCB_CLIENT_MESSAGE: {
      const auto* e = reinterpret_cast<const xcb_client_message_event_t*>(event);
      const Atoms& a = platform_.Conn().Atom();
      if (e->window != w) return false;
      if (e->type == a.WM_PROTOCOLS && e->format == 32 && e->data.data32[0] == a.WM_DELETE_WINDOW &&
          closeButton_)
        view_->CloseRequested();
      return true;
    }
    default:
      return false;
  }
  if (changed) window_->Put(view_->Draw());
  return true;
}

void DialogWindow::TakeFocus() {
  const Connection& connection = platform_.Conn();
  const Atoms& a = connection.Atom();
  // A window manager is asked (as a program asks for its own window, source 1); without one
  // the focus is set directly.
  xcb_client_message_event_t message{};
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = Id();
  message.type = a._NET_ACTIVE_WINDOW;
  message.data.data32[0] = 1;
  message.data.data32[1] = XCB_CURRENT_TIME;
  xcb_send_event(connection.Raw(), 0, connection.Root(),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&message));
  xcb_set_input_focus(connection.Raw(), XCB_INPUT_FOCUS_PARENT, Id(), XCB_CURRENT_TIME);
}

void DialogWindow::RunModal() {
  KeyMap keys(platform_.Conn());
  keys_ = &keys;
  focused_ = false;
  platform_.EnterModal();
  platform_.SetModalHandler([this](const xcb_generic_event_t* e) { return HandleEvent(e); });
  platform_.SetModalClose([this] { view_->CloseRequested(); });
  xcb_map_window(platform_.Conn().Raw(), Id());
  platform_.Flush();
  while (!view_->Closed()) platform_.Pass(-1);
  platform_.SetModalHandler(nullptr);
  platform_.SetModalClose(nullptr);
  xcb_unmap_window(platform_.Conn().Raw(), Id());
  platform_.ReleaseAbove(Id());
  keys_ = nullptr;
  platform_.LeaveModal();
  platform_.Flush();
}

X11Dialog::X11Dialog(X11Platform& platform, std::unique_ptr<drawing::Dialog> view,
                     const std::string& caption, bool closeButton, bool showInTaskbar)
    : platform_(platform),
      window_(platform, std::move(view), caption, closeButton, showInTaskbar) {}

// The outer size and the place are the program's twips: device pixels times the program's
// twips per pixel over the drawing scale, so that the program centres the dialog on the screen
// it sees, and the place lands on the nearest device pixel rather than a whole program pixel.
float X11Dialog::OuterWidth() {
  const double tpp = platform_.TwipsPerPixelX() / static_cast<double>(platform_.Mapping().scale);
  const auto& f = window_.Frame();
  return static_cast<float>((window_.Width() + f[0] + f[1]) * tpp);
}

float X11Dialog::OuterHeight() {
  const double tpp = platform_.TwipsPerPixelY() / static_cast<double>(platform_.Mapping().scale);
  const auto& f = window_.Frame();
  return static_cast<float>((window_.Height() + f[2] + f[3]) * tpp);
}

void X11Dialog::ShowModal() {
  // Left and Top place the frame's corner.
  const ScreenMapping& mapping = platform_.Mapping();
  const double scale = mapping.scale;
  window_.PlaceFrame(
      mapping.originX + PixelsFromTwips(left_, platform_.TwipsPerPixelX() / scale),
      mapping.originY + PixelsFromTwips(top_, platform_.TwipsPerPixelY() / scale));
  window_.RunModal();
}

std::unique_ptr<Dialog> X11Platform::CreateDialog(const DialogModel& model) {
  // The dialog's text is drawn at the desktop's DPI, so its inside is laid out at that DPI
  // too, whatever scale the characters are drawn at, and its labels fit their lines.
  drawing::Drawing* drawing = Drawing("the version dialog");
  if (drawing == nullptr) return drawing::UnavailableDialog();
  return std::make_unique<X11Dialog>(*this, drawing->VersionDialog(model), model.caption,
                                     model.closeButton, model.showInTaskbar);
}

std::array<int, 4> X11Platform::FrameExtents(xcb_window_t window) {
  std::array<int, 4> extents{};
  const Atoms& a = connection_->Atom();
  const std::vector<std::uint32_t> check =
      connection_->ReadCardinals(connection_->Root(), a._NET_SUPPORTING_WM_CHECK, XCB_ATOM_WINDOW);
  if (check.empty()) return extents;  // no window manager: no frame
  const std::vector<std::uint32_t> supported =
      connection_->ReadCardinals(connection_->Root(), a._NET_SUPPORTED, XCB_ATOM_ATOM);
  const auto supports = [&supported](xcb_atom_t atom) {
    return std::find(supported.begin(), supported.end(), atom) != supported.end();
  };
  if (!supports(a._NET_FRAME_EXTENTS)) return extents;
  if (supports(a._NET_REQUEST_FRAME_EXTENTS)) {
    xcb_client_message_event_t message;
    std::memset(&message, 0, sizeof message);
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = a._NET_REQUEST_FRAME_EXTENTS;
    xcb_send_event(connection_->Raw(), 0, connection_->Root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(connection_->Raw());
  }
  // The window manager answers by setting the property; it is given a moment, no more.
  const std::int64_t askedNs = TimerTable::NowNs();
  for (;;) {
    const std::vector<std::uint32_t> values =
        connection_->ReadCardinals(window, a._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL);
    if (values.size() >= 4) {
      for (int i = 0; i < 4; ++i) extents[i] = static_cast<int>(std::min<std::uint32_t>(values[i], 1000));
      return extents;
    }
    if (TimerTable::NowNs() - askedNs > 500'000'000) return extents;
    ::usleep(5000);
  }
}

}  // namespace wisplet::platform::x11
