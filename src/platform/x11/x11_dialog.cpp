// Laying out the version dialog from its model, and the window manager's frame around it.
#include "platform/x11/x11_dialog.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/x11/x11_builtin.h"
#include "platform/x11/x11_picture.h"
#include "platform/x11/x11_platform.h"
#include "platform/x11/x11_units.h"

namespace wisplet::platform::x11 {
namespace {

QColor FromColorRef(std::uint32_t bgr) {
  return QColor(static_cast<int>(bgr & 0xff), static_cast<int>((bgr >> 8) & 0xff),
                static_cast<int>((bgr >> 16) & 0xff));
}

// A Windows face the dialog names, and the Debian fonts of the same kind that stand in for it,
// best first: metric-alike ones (fonts-ipafont, fonts-liberation) before the rest, so that
// the dialog's lines fit their labels as they do on Windows.
struct WindowsFace {
  const char* face;
  QFont::StyleHint kind;  // what fontconfig falls back to where none of them is installed
  std::array<const char*, 3> substitutes;
};

constexpr WindowsFace kWindowsFaces[] = {
    {"ＭＳ Ｐゴシック", QFont::SansSerif, {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP"}},
    {"MS PGothic", QFont::SansSerif, {"IPAPGothic", "VL PGothic", "Noto Sans CJK JP"}},
    {"ＭＳ ゴシック", QFont::SansSerif, {"IPAGothic", "VL Gothic", "Noto Sans Mono CJK JP"}},
    {"MS Gothic", QFont::SansSerif, {"IPAGothic", "VL Gothic", "Noto Sans Mono CJK JP"}},
    {"ＭＳ Ｐ明朝", QFont::Serif, {"IPAPMincho", "IPAMincho", "Noto Serif CJK JP"}},
    {"MS PMincho", QFont::Serif, {"IPAPMincho", "IPAMincho", "Noto Serif CJK JP"}},
    {"ＭＳ 明朝", QFont::Serif, {"IPAMincho", "IPAPMincho", "Noto Serif CJK JP"}},
    {"MS Mincho", QFont::Serif, {"IPAMincho", "IPAPMincho", "Noto Serif CJK JP"}},
    {"Times New Roman", QFont::Serif, {"Liberation Serif", "Tinos", "DejaVu Serif"}},
};

const WindowsFace* FindWindowsFace(const QString& face) {
  for (const WindowsFace& f : kWindowsFaces) {
    if (face == QString::fromUtf8(f.face)) return &f;
  }
  return nullptr;
}

void SubstituteWindowsFaces() {
  for (const WindowsFace& f : kWindowsFaces) {
    const QString face = QString::fromUtf8(f.face);
    if (!QFont::substitutes(face).isEmpty()) continue;  // the user's own choice stays
    QStringList substitutes;
    for (const char* s : f.substitutes) substitutes << QString::fromUtf8(s);
    QFont::insertSubstitutions(face, substitutes);
  }
}

QFont FontOf(const DialogFont& font) {
  const QString face = QString::fromStdString(font.face);
  QFont f(face);
  if (const WindowsFace* known = FindWindowsFace(face)) f.setStyleHint(known->kind);
  if (font.points > 0) f.setPointSizeF(font.points);
  f.setBold(font.bold);
  return f;
}

}  // namespace

ModelDialog::ModelDialog(const DialogModel& model, double twipsPerPixel)
    : closeButton_(model.closeButton) {
  SubstituteWindowsFaces();
  const auto px = [twipsPerPixel](int twips) { return PixelsFromTwips(twips, twipsPerPixel); };
  Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
  if (model.closeButton) flags |= Qt::WindowCloseButtonHint | Qt::WindowSystemMenuHint;
  if (!model.fixedFrame) flags |= Qt::WindowMinMaxButtonsHint;
  setWindowFlags(flags);
  setWindowTitle(QString::fromStdString(model.caption));
  setWindowIcon(ProgramWindowIcon());
  const QSize client(std::max(1, px(model.clientWidth)), std::max(1, px(model.clientHeight)));
  if (model.fixedFrame)
    setFixedSize(client);
  else
    resize(client);
  // The form's background is the button face, as on Windows.
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor::fromRgb(kButtonFaceRgb));
  setPalette(palette);
  setAutoFillBackground(true);

  for (const DialogControl& control : model.controls) {
    const QRect place(px(control.left), px(control.top), px(control.width), px(control.height));
    switch (control.kind) {
      case DialogControl::Kind::Image: {
        auto* image = new QLabel(this);
        image->setObjectName(QString::fromStdString(control.name));
        image->setPixmap(QPixmap::fromImage(BuiltinImage(BuiltinPicture::ProgramIcon)));
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        image->setGeometry(place);
        break;
      }
      case DialogControl::Kind::Label: {
        auto* label = new QLabel(QString::fromStdString(control.text), this);
        label->setObjectName(QString::fromStdString(control.name));
        label->setFont(FontOf(control.font));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        label->setGeometry(place);
        break;
      }
      case DialogControl::Kind::Button: {
        auto* button = new QPushButton(QString::fromStdString(control.text), this);
        button->setObjectName(QString::fromStdString(control.name));
        button->setFont(FontOf(control.font));
        button->setGeometry(place);
        button->setAutoDefault(false);
        button->setDefault(control.isDefault);
        if (control.isDefault) button->setFocus();
        if (control.closesDialog) connect(button, &QPushButton::clicked, this, &QDialog::accept);
        break;
      }
      case DialogControl::Kind::Line:
        lines_.push_back({QLine(place.left(), place.top(), place.left() + place.width(),
                                place.top() + place.height()),
                          FromColorRef(control.colour), std::max(1, control.thicknessPixels)});
        break;
    }
  }
}

void ModelDialog::keyPressEvent(QKeyEvent* event) {
  // No button is the cancel button: Esc leaves the dialog open.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void ModelDialog::closeEvent(QCloseEvent* event) {
  if (!closeButton_) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

void ModelDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  for (const Line& l : lines_) {
    QPen pen(l.colour);
    pen.setWidth(l.thickness);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawLine(l.line);
  }
}

X11Dialog::X11Dialog(X11Platform& platform, const DialogModel& model)
    : platform_(platform),
      // Qt draws the dialog's fonts at the desktop's DPI, so its inside is laid out at that DPI
      // too, whatever scale the characters are drawn at, and its labels fit their lines.
      dialog_(std::make_unique<ModelDialog>(model, platform.DeviceTwipsPerPixel())) {
  const auto native = static_cast<xcb_window_t>(dialog_->winId());
  const Connection& connection = platform.Conn();
  connection.MarkWindow(native);
  // Qt keeps states found on a window that is not mapped yet when it adds its own.
  if (!model.showInTaskbar)
    connection.AddNetWmStates(native, {connection.Atom()._NET_WM_STATE_SKIP_TASKBAR,
                                       connection.Atom()._NET_WM_STATE_SKIP_PAGER});
  connection.Sync();
  frame_ = platform.FrameExtents(native);
}

X11Dialog::~X11Dialog() { platform_.QtMayHaveChanged(); }

// The outer size and the place are the program's twips: device pixels times the program's
// twips per pixel over the drawing scale, so that the program centres the dialog on the screen
// it sees, and the place lands on the nearest device pixel rather than a whole program pixel.
float X11Dialog::OuterWidth() {
  const double tpp = platform_.TwipsPerPixelX() / static_cast<double>(platform_.Mapping().scale);
  return static_cast<float>((dialog_->width() + frame_[0] + frame_[1]) * tpp);
}

float X11Dialog::OuterHeight() {
  const double tpp = platform_.TwipsPerPixelY() / static_cast<double>(platform_.Mapping().scale);
  return static_cast<float>((dialog_->height() + frame_[2] + frame_[3]) * tpp);
}

void X11Dialog::ShowModal() {
  // Left and Top place the frame's corner. The native window exists already, so Qt places
  // the client area, and the window manager keeps it there and puts its frame around it.
  const ScreenMapping& mapping = platform_.Mapping();
  const double scale = mapping.scale;
  dialog_->move(
      mapping.originX + PixelsFromTwips(left_, platform_.TwipsPerPixelX() / scale) + frame_[0],
      mapping.originY + PixelsFromTwips(top_, platform_.TwipsPerPixelY() / scale) + frame_[2]);
  dialog_->setModal(true);
  QTimer::singleShot(0, dialog_.get(), [this] { dialog_->activateWindow(); });
  platform_.EnterModal();
  platform_.Flush();
  dialog_->exec();
  platform_.LeaveModal();
  platform_.Flush();
}

std::unique_ptr<Dialog> X11Platform::CreateDialog(const DialogModel& model) {
  StartQt();
  QtMayHaveChanged();
  return std::make_unique<X11Dialog>(*this, model);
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
  QElapsedTimer waited;
  waited.start();
  for (;;) {
    const std::vector<std::uint32_t> values =
        connection_->ReadCardinals(window, a._NET_FRAME_EXTENTS, XCB_ATOM_CARDINAL);
    if (values.size() >= 4) {
      for (int i = 0; i < 4; ++i) extents[i] = static_cast<int>(std::min<std::uint32_t>(values[i], 1000));
      return extents;
    }
    if (waited.elapsed() > 500) return extents;
    QThread::msleep(5);
  }
}

}  // namespace wisplet::platform::x11
