// SPDX-License-Identifier: MIT
// Renders the program's SVG icon to a square PNG of the given size, for the
// icon theme's fixed-size folders. Runs at build time, without a display.
//
//   vorn-render-icon IN.svg SIZE OUT.png
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <QSvgRenderer>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: vorn-render-icon IN.svg SIZE OUT.png\n");
    return 2;
  }
  // The renderer may need fonts, which need a GUI application; offscreen
  // keeps the build free of any display.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // The offscreen platform's notices (no runtime directory) are no concern
  // of a build step; real failures are reported below.
  qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (type == QtCriticalMsg || type == QtFatalMsg) {
      std::fprintf(stderr, "vorn-render-icon: %s\n", qPrintable(text));
    }
  });
  QGuiApplication app(argc, argv);

  bool size_ok = false;
  const int size = QString::fromLocal8Bit(argv[2]).toInt(&size_ok);
  if (!size_ok || size < 1 || size > 4096) {
    std::fprintf(stderr, "vorn-render-icon: bad size '%s'\n", argv[2]);
    return 2;
  }
  QSvgRenderer renderer(QString::fromLocal8Bit(argv[1]));
  if (!renderer.isValid()) {
    std::fprintf(stderr, "vorn-render-icon: cannot read '%s'\n", argv[1]);
    return 1;
  }
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    renderer.render(&painter);
  }
  if (!image.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
    std::fprintf(stderr, "vorn-render-icon: cannot write '%s'\n", argv[3]);
    return 1;
  }
  return 0;
}
