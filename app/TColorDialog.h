// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <cstdint>

class QWidget;

namespace vorn {

// A colour as the settings keep it: 0x00BBGGRR, red in the lowest byte.
using TColor = std::int32_t;
inline constexpr TColor clWhite = 0x00FFFFFF;

QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// How the colour dialog asks the user: replaced by tests, which answer
// without a window.
class TColorChooser {
 public:
  virtual ~TColorChooser() = default;
  // Shows `color` and lets the user pick another; true when confirmed, with
  // the choice in `color`.
  virtual bool Choose(QWidget* parent, QColor& color) = 0;
};

// The chooser in force (a QColorDialog unless replaced); never null.
TColorChooser& ColorChooser();
// Installs a chooser (not owned); null puts the dialog back. Returns the
// previous one.
TColorChooser* SetColorChooser(TColorChooser* chooser);

// The colour dialog: remembers its colour between uses.
class TColorDialog {
 public:
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  // Shows the dialog on Color(); true when the user confirmed, and Color()
  // is then the choice.
  bool Execute(QWidget* parent);

 private:
  TColor color_ = 0;
};

}  // namespace vorn
