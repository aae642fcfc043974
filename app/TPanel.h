// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

namespace vorn {

// A panel as the grade editor lays them out: its own background colour and
// a two-line edge, a lowered outer bevel around a raised inner one.
class TPanel : public QWidget {
 public:
  explicit TPanel(QWidget* parent = nullptr);

  QColor Color() const;
  void SetColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace vorn
