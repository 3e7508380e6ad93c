// A screenshot of a KWin session's whole workspace as a PPM file, through KWin's ScreenShot2
// D-Bus interface (KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 lets any client call it).
//   wisplet-test-kwin-screenshot OUT.ppm
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QImage>
#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: wisplet-test-kwin-screenshot OUT.ppm\n", stderr);
    return 2;
  }
  QCoreApplication app(argc, argv);
  int fds[2];
  if (pipe(fds) != 0) return 1;
  QDBusInterface screenshot(QStringLiteral("org.kde.KWin"), QStringLiteral("/org/kde/KWin/ScreenShot2"),
                            QStringLiteral("org.kde.KWin.ScreenShot2"));
  const QDBusReply<QVariantMap> reply =
      // In the output's own pixels: at a scale above 1 KWin would otherwise shrink the picture
      // to the logical size.
      screenshot.call(QStringLiteral("CaptureWorkspace"),
                      QVariantMap{{QStringLiteral("native-resolution"), true}},
                      QVariant::fromValue(QDBusUnixFileDescriptor(fds[1])));
  close(fds[1]);
  if (!reply.isValid()) {
    std::fprintf(stderr, "wisplet-test-kwin-screenshot: %s\n", qPrintable(reply.error().message()));
    return 1;
  }
  const QVariantMap answer = reply.value();
  const int width = answer.value(QStringLiteral("width")).toInt();
  const int height = answer.value(QStringLiteral("height")).toInt();
  const int stride = answer.value(QStringLiteral("stride")).toInt();
  const auto format = static_cast<QImage::Format>(answer.value(QStringLiteral("format")).toInt());
  std::vector<unsigned char> bytes;
  unsigned char chunk[65536];
  for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  close(fds[0]);
  if (width <= 0 || height <= 0 || bytes.size() < static_cast<std::size_t>(stride) * height) return 1;
  QImage image(bytes.data(), width, height, stride, format);
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr) return 1;
  std::fprintf(out, "P6\n%d %d\n255\n", width, height);
  for (int y = 0; y < height; ++y) std::fwrite(rgb.constScanLine(y), 1, static_cast<std::size_t>(width) * 3, out);
  return std::fclose(out) == 0 ? 0 : 1;
}
