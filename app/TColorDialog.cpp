// SPDX-License-Identifier: MIT
#include "app/TColorDialog.h"

#include <QColorDialog>

namespace vorn {

namespace {

// Asks the user for a colour and keeps it in the settings' integer form. TColorDialog::Execute
// converts its colour to a QColor, hands it to the chooser in force and converts the answer back
// only when it was confirmed. One pointer shared by the whole program holds a replacement chooser,
// and while it is null a single QColorDialog-based one serves.
class TQtColorChooser : public TColorChooser {
 public:
  bool Choose(QWidget* parent, QColor& color) override {
    // The custom colours start white in every run of the program.
    if (!custom_reset_) {
      for (int i = 0; i < QColorDialog::customCount(); ++i)
        QColorDialog::setCustomColor(i, QColor(Qt::white));
      custom_reset_ = true;
    }
    const QColor chosen = QColorDialog::getColor(color, parent);
    if (!chosen.isValid()) return false;
    color = chosen;
    return true;
  }

 private:
  bool custom_reset_ = false;
};

// Returns the pointer itself by reference, so SetColorChooser can assign through it.
TColorChooser*& Installed() {
  static TColorChooser* chooser = nullptr;
  return chooser;
}

TColorChooser& DefaultChooser() {
  static TQtColorChooser dialog;
  return dialog;
}

}  // namespace

// Example: 0x00FF8000 gives red 0, green 128 and blue 255; the top byte is ignored.
QColor ToQColor(TColor color) {
  const auto bits = static_cast<std::uint32_t>(color);
  return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                static_cast<int>((bits >> 16) & 0xFF));
}

// Alpha is dropped, and the top byte of the result is zero.
TColor FromQColor(const QColor& color) {
  return static_cast<TColor>(static_cast<std::uint32_t>(color.red()) |
                             (static_cast<std::uint32_t>(color.green()) << 8) |
                             (static_cast<std::uint32_t>(color.blue()) << 16));
}

TColorChooser& ColorChooser() {
  TColorChooser* installed = Installed();
  return installed != nullptr ? *installed : DefaultChooser();
}

TColorChooser* SetColorChooser(TColorChooser* chooser) {
  TColorChooser* previous = Installed();
  Installed() = chooser;
  return previous;
}

bool TColorDialog::Execute(QWidget* parent) {
  QColor color = ToQColor(color_);
  if (!ColorChooser().Choose(parent, color)) return false;
  color_ = FromQColor(color);
  return true;
}

}  // namespace vorn
