// SPDX-License-Identifier: MIT
#include "app/ProgramFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QStringList>
#include <cmath>

namespace vorn {

QFont ProgramFontFor(qreal ratio) {
  static const bool bitmap_face = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kMsSansSerifFile));
    return id >= 0 && QFontDatabase::applicationFontFamilies(id).contains("MS Sans Serif");
  }();
  // The bitmap face has strikes for 1x screens only: on a denser screen its
  // glyphs would keep their size with the spacing scaled.
  if (bitmap_face && ratio <= 1.0) return QFont("MS Sans Serif", 8);
  return QFont("Liberation Sans", 8);
}

QFont ProgramFont() {
  static const QFont font =
      ProgramFontFor(qGuiApp != nullptr ? qGuiApp->devicePixelRatio() : qreal(1));
  return font;
}

void GiveCaptionRoom(QLabel* label) {
  const int need =
      static_cast<int>(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text())));
  if (need > label->width()) label->resize(need, label->height());
}

QSize CaptionSize(const QFont& font, const QString& caption) {
  const QFontMetrics metrics(font);
  return QSize(metrics.horizontalAdvance(caption), metrics.height());
}

}  // namespace vorn
