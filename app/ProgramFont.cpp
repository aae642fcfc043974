// SPDX-License-Identifier: MIT
#include "app/ProgramFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

namespace vorn {

QFont ProgramFont() {
  static const QFont font = [] {
    const int id = QFontDatabase::addApplicationFont(QString::fromUtf8(kMsSansSerifFile));
    if (id >= 0 && QFontDatabase::applicationFontFamilies(id).contains("MS Sans Serif"))
      return QFont("MS Sans Serif", 8);
    return QFont("Liberation Sans", 8);
  }();
  return font;
}

QSize CaptionSize(const QFont& font, const QString& caption) {
  const QFontMetrics metrics(font);
  return QSize(metrics.horizontalAdvance(caption), metrics.height());
}

}  // namespace vorn
