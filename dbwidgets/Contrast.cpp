// SPDX-License-Identifier: MIT
#include "dbwidgets/Contrast.h"

#include <QWidget>
#include <algorithm>
#include <cmath>

namespace dbw {

namespace {

// Measures how well two colours read against each other and chooses text colours for a widget with
// its own background. Channels are made linear and weighted into a luminance, and two luminances
// give the contrast ratio on which the other functions decide. SetReadableBackground joins them:
// it starts from a base palette, treats the enabled groups and the disabled group by different
// rules, and installs the result on the widget.
double Channel(double value) {
  return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

// The three weights add up to 1, so white gives 1 and black gives 0. A colour held in another
// model, such as HSV, is converted first.
double Luminance(const QColor& color) {
  const QColor rgb = color.toRgb();
  return 0.2126 * Channel(rgb.redF()) + 0.7152 * Channel(rgb.greenF()) +
         0.0722 * Channel(rgb.blueF());
}

// A share of 0 gives `from` and 1 gives `to`; the result is opaque, whatever alpha the two had.
QColor Mix(const QColor& from, const QColor& to, double share) {
  const QColor a = from.toRgb();
  const QColor b = to.toRgb();
  auto mix = [share](double x, double y) { return x + (y - x) * share; };
  return QColor::fromRgbF(static_cast<float>(mix(a.redF(), b.redF())),
                          static_cast<float>(mix(a.greenF(), b.greenF())),
                          static_cast<float>(mix(a.blueF(), b.blueF())));
}

// The background a text role is drawn on.
QPalette::ColorRole BackgroundOf(QPalette::ColorRole text) {
  switch (text) {
    case QPalette::Text:
      return QPalette::Base;
    case QPalette::ButtonText:
      return QPalette::Button;
    default:
      return QPalette::Window;
  }
}

}  // namespace

double DisabledContrast(const QPalette& base, QPalette::ColorRole text) {
  return std::min(kTextContrast, ContrastRatio(base.color(QPalette::Disabled, BackgroundOf(text)),
                                               base.color(QPalette::Disabled, text)));
}

namespace {}  // namespace

double ContrastRatio(const QColor& a, const QColor& b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  // The 0.05 keeps the divisor above zero for black: white on black is 1.05 / 0.05 = 21. Taking
  // the larger luminance first makes the order of the arguments irrelevant.
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor FarEnd(const QColor& background) {
  return ContrastRatio(background, Qt::white) >= ContrastRatio(background, Qt::black)
             ? QColor(Qt::white)
             : QColor(Qt::black);
}

QColor ReadableOn(const QColor& background, const QColor& wanted, double minimum) {
  if (ContrastRatio(background, wanted) >= minimum) return wanted;
  // Toward the end of the scale the background is farther from.
  const QColor end = FarEnd(background);
  // Tries 5% to 95% of the way in steps of 5%, so the first hit is the tried colour nearest to
  // `wanted`.
  for (int step = 1; step < 20; ++step) {
    const QColor tried = Mix(wanted, end, step / 20.0);
    if (ContrastRatio(background, tried) >= minimum) return tried;
  }
  // White or black reaches at least the square root of 21, about 4.58, on any opaque background,
  // so the default minimum of 4.5 is met here. A higher minimum may not be.
  return end;
}

void SetReadableBackground(QWidget* widget, QPalette::ColorRole role, const QColor& background,
                           const QPalette& base) {
  // Only the roles set here are the widget's own: the others stay its
  // parent's.
  QPalette palette = base;
  palette.setResolveMask(0);
  constexpr QPalette::ColorGroup kGroups[] = {QPalette::Active, QPalette::Inactive};
  for (QPalette::ColorGroup group : kGroups) {
    palette.setColor(group, role, background);
    for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      // A theme's text colour that does not read gives way to black or
      // white, as the fields of other programs show it.
      const QColor wanted = base.color(group, text);
      palette.setColor(
          group, text,
          ContrastRatio(background, wanted) >= kTextContrast ? wanted : FarEnd(background));
    }
    // Runs after the loop because it compares with the ButtonText just chosen, not the one in
    // `base`. When `role` is Button, that colour is already the background.
    if (role != QPalette::Button &&
        ContrastRatio(base.color(group, QPalette::Button),
                      palette.color(group, QPalette::ButtonText)) < kTextContrast)
      palette.setColor(group, QPalette::Button, background);
  }
  palette.setColor(QPalette::Disabled, role, background);
  for (QPalette::ColorRole text : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    const QColor wanted = base.color(QPalette::Disabled, text);
    // Disabled text is shifted only as far as its own, possibly lower, target asks; the jump to
    // black or white used above would make it look enabled.
    palette.setColor(QPalette::Disabled, text,
                     ReadableOn(background, wanted, DisabledContrast(base, text)));
  }
  widget->setPalette(palette);
}

}  // namespace dbw
