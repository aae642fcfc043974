// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

class QSvgRenderer;

namespace vorn {

// A picture drawn from an SVG of the resources, scaled to the widget and
// centred in it with its proportions kept: crisp at any screen scale.
class TSvgImage : public QWidget {
 public:
  explicit TSvgImage(const QString& resource, QWidget* parent = nullptr);
  ~TSvgImage() override;

  // False when the resource is missing or not a picture.
  bool IsValid() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QSvgRenderer* renderer_;
};

}  // namespace vorn
