// What the compositor tests ask of KWin and GNOME Shell on the session bus: the screen's
// pixels (KWin's and GNOME Shell's screenshot interfaces) and, on GNOME, pointer input
// (mutter's remote desktop interface).
#include <poll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <QThread>
#include <QVariantMap>
#include <cstdio>

#include "wayland_tool.h"

namespace wisplet::wayland_tool {
namespace {

int Fail(const QString& what) {
  std::fprintf(stderr, "%s\n", qPrintable(what));
  return 1;
}

QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 10000);
}

// Mutter moves its pointer by steps only; its place is known after a step far to the bottom
// right, which ends in that corner (the top left would open the overview). The session, and
// with it the device, lasts as long as this object.
class MutterPointer final : public Pointer {
 public:
  MutterPointer(int width, int height)
      : x_(width - 1), y_(height - 1), width_(width), height_(height) {}
  bool Start() {
    // Mutter takes its bus names a while after its Wayland socket is there.
    QDBusMessage created;
    for (int attempt = 0; attempt < 100; ++attempt) {
      created = Call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                     "org.gnome.Mutter.RemoteDesktop", "CreateSession");
      if (created.type() == QDBusMessage::ReplyMessage) break;
      QThread::msleep(200);
    }
    if (created.type() != QDBusMessage::ReplyMessage) return Failed(created);
    session_ = qvariant_cast<QDBusObjectPath>(created.arguments().value(0)).path();
    return Ok(SessionCall("Start")) && Step(4.0 * width_, 4.0 * height_);
  }
  ~MutterPointer() override {
    if (!session_.isEmpty()) SessionCall("Stop");
  }
  // As with the other compositors, the way ends with a step of one pixel.
  bool MoveTo(int x, int y) override {
    const bool ok = Step(x - 1 - x_, y - y_) && Step(1, 0);
    x_ = x;
    y_ = y;
    return ok;
  }
  bool Button(int button, bool pressed) override {
    return Ok(SessionCall("NotifyPointerButton", {button, pressed}));
  }
  bool Key(int code, bool pressed) override {
    return Ok(SessionCall("NotifyKeyboardKeycode", {static_cast<uint>(code), pressed}));
  }

 private:
  bool Step(double dx, double dy) {
    return Ok(SessionCall("NotifyPointerMotionRelative", {dx, dy}));
  }
  QDBusMessage SessionCall(const QString& method, const QVariantList& arguments = {}) {
    return Call("org.gnome.Mutter.RemoteDesktop", session_,
                "org.gnome.Mutter.RemoteDesktop.Session", method, arguments);
  }
  static bool Failed(const QDBusMessage& reply) {
    std::fprintf(stderr, "remote desktop: %s\n", qPrintable(reply.errorMessage()));
    return false;
  }
  static bool Ok(const QDBusMessage& reply) {
    return reply.type() == QDBusMessage::ReplyMessage || Failed(reply);
  }
  QString session_;
  int x_, y_;
  int width_, height_;
};

}  // namespace

std::unique_ptr<Pointer> GnomePointer(int screenWidth, int screenHeight) {
  auto pointer = std::make_unique<MutterPointer>(screenWidth, screenHeight);
  if (!pointer->Start()) return nullptr;
  return pointer;
}

int RunGnomeScreenshot(const std::string& png) {
  // GNOME Shell answers only the screenshot tool it knows, by its bus name.
  if (!QDBusConnection::sessionBus().registerService("org.gnome.Screenshot"))
    return Fail("could not own the bus name org.gnome.Screenshot");
  const QDBusMessage reply =
      Call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot",
           "org.gnome.Shell.Screenshot", "Screenshot", {false, false, QString::fromStdString(png)});
  if (reply.type() != QDBusMessage::ReplyMessage) return Fail(reply.errorMessage());
  return reply.arguments().value(0).toBool() ? 0 : Fail("GNOME Shell took no screenshot");
}

int RunKwinScreenshot(const std::string& file) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return Fail("no pipe");
  QDBusMessage call =
      QDBusMessage::createMethodCall("org.kde.KWin.ScreenShot2", "/org/kde/KWin/ScreenShot2",
                                     "org.kde.KWin.ScreenShot2", "CaptureWorkspace");
  {
    const QDBusUnixFileDescriptor writeEnd(pipeFds[1]);  // a copy goes with the call
    // In the output's own pixels: at a scale above 1 KWin would otherwise shrink the picture
    // to the logical size.
    call.setArguments({QVariantMap{{"native-resolution", true}}, QVariant::fromValue(writeEnd)});
    close(pipeFds[1]);
  }
  QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(call, 10000);
  // KWin writes the pixels while the call is answered, and the answer says how many there
  // are: read them as they come until they are all there. (The pending call keeps a copy of
  // the write end, so the pipe never shows its end.)
  QByteArray pixels;
  qsizetype expected = -1;
  QVariantMap results;
  char chunk[65536];
  pollfd readable{pipeFds[0], POLLIN, 0};
  for (int idle = 0; idle < 100 && (expected < 0 || pixels.size() < expected);) {
    QCoreApplication::processEvents();
    if (expected < 0 && pending.isFinished()) {
      const QDBusPendingReply<QVariantMap> reply = pending;
      if (reply.isError()) return Fail(reply.error().message());
      results = reply.value();
      expected =
          static_cast<qsizetype>(results.value("stride").toInt()) * results.value("height").toInt();
    }
    if (poll(&readable, 1, 100) <= 0) {
      ++idle;
      continue;
    }
    const ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
    if (n <= 0) break;
    pixels.append(chunk, static_cast<int>(n));
  }
  close(pipeFds[0]);
  const int width = results.value("width").toInt();
  const int height = results.value("height").toInt();
  const int stride = results.value("stride").toInt();
  const auto format = static_cast<QImage::Format>(results.value("format").toInt());
  if (width <= 0 || height <= 0 || expected <= 0 || pixels.size() < expected)
    return Fail("KWin's screenshot came short");
  const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), width, height, stride,
                     format);
  // PNG, or PPM for a file named so (which the wayland backend's tests read).
  const QString name = QString::fromStdString(file);
  return image.save(name, name.endsWith(".ppm") ? "PPM" : "PNG") ? 0 : Fail("could not write " + name);
}

}  // namespace wisplet::wayland_tool
