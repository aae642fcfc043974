// SPDX-License-Identifier: MIT
#include "app/TSvgImage.h"

#include <QPainter>
#include <QSvgRenderer>

namespace vorn {

// Parses the SVG once into a renderer that is a child of the widget, so Qt deletes it with the
// widget, and draws it afresh from its vectors at each paint.
TSvgImage::TSvgImage(const QString& resource, QWidget* parent)
    : QWidget(parent), renderer_(new QSvgRenderer(resource, this)) {}

TSvgImage::~TSvgImage() = default;

bool TSvgImage::IsValid() const { return renderer_->isValid(); }

void TSvgImage::paintEvent(QPaintEvent*) {
  if (!renderer_->isValid()) return;
  QSizeF picture = renderer_->defaultSize();
  // Without a default size there are no proportions to keep, so the picture fills the widget.
  if (picture.isEmpty()) picture = size();
  // A 100 by 50 picture in a 200 by 200 widget becomes 200 by 100, drawn at (0, 50).
  picture.scale(size(), Qt::KeepAspectRatio);
  const QRectF target((width() - picture.width()) / 2, (height() - picture.height()) / 2,
                      picture.width(), picture.height());
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer_->render(&painter, target);
}

}  // namespace vorn
