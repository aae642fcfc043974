// SPDX-License-Identifier: MIT
#include "app/TPanel.h"

#include <QPainter>
#include <QPalette>

namespace vorn {

namespace {

// One bevel line round `rect`: `top_left` on the top and left edges,
// `bottom_right` on the others.
void DrawBevel(QPainter& painter, const QRect& rect, const QColor& top_left,
               const QColor& bottom_right) {
  // The second colour is drawn last, so it also takes the bottom-left and top-right corner pixels
  // that both pairs of lines share.
  painter.setPen(top_left);
  painter.drawLine(rect.topLeft(), rect.topRight());
  painter.drawLine(rect.topLeft(), rect.bottomLeft());
  painter.setPen(bottom_right);
  painter.drawLine(rect.bottomLeft(), rect.bottomRight());
  painter.drawLine(rect.topRight(), rect.bottomRight());
}

}  // namespace

// Without the automatic fill the Window colour would not be painted, as paintEvent draws only the
// edges.
TPanel::TPanel(QWidget* parent) : QWidget(parent) { setAutoFillBackground(true); }

QColor TPanel::Color() const { return palette().color(QPalette::Window); }

// The palette is the only store of the colour. Only its Window role changes here, so the Dark and
// Light shades of the bevels stay as they were.
void TPanel::SetColor(const QColor& color) {
  QPalette shades = palette();
  shades.setColor(QPalette::Window, color);
  setPalette(shades);
}

void TPanel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QPalette& shades = palette();
  const QRect outer = rect();
  // On a panel 209 wide the outer lines run from x 0 to 208, the inner ones from 1 to 207.
  DrawBevel(painter, outer, shades.color(QPalette::Dark), shades.color(QPalette::Light));
  DrawBevel(painter, outer.adjusted(1, 1, -1, -1), shades.color(QPalette::Light),
            shades.color(QPalette::Dark));
}

}  // namespace vorn
