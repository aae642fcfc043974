// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QPalette>

class QWidget;

namespace dbw {

// The contrast ratio of two colours as accessibility guidelines define it,
// from 1 (the same) to 21 (black on white); alpha is ignored.
double ContrastRatio(const QColor& a, const QColor& b);

// The least contrast that text needs to its background, and that a picture
// needs to the surface it stands on.
inline constexpr double kTextContrast = 4.5;
inline constexpr double kGraphicContrast = 3.0;

// White or black, whichever is farther from `background`.
QColor FarEnd(const QColor& background);

// `wanted` when it reads on `background` with at least `minimum` contrast;
// else `wanted` made lighter on a dark background (darker on a light one)
// until it does, ending at white (black).
QColor ReadableOn(const QColor& background, const QColor& wanted, double minimum = kTextContrast);

// Disabled text is meant to look weaker than enabled text: the contrast the
// palette gives a disabled text role on its own background (at most
// kTextContrast) is the contrast it keeps on a background of the program's.
double DisabledContrast(const QPalette& base, QPalette::ColorRole text);

// Gives a widget a background of its own (`role`, in every colour group)
// together with text colours that read on it: each of WindowText, Text and
// ButtonText keeps the colour `base` has for it while that reads, and is
// otherwise black or white (FarEnd); Button, which flat buttons show
// under the mouse, follows the background when their text would not read
// on it. Disabled text keeps its DisabledContrast. The text roles are set
// even where they keep the theme's colour, so that they never follow a
// parent's colours made for another background; Button only when it must
// change, and whatever else the widget's palette set is replaced.
void SetReadableBackground(QWidget* widget, QPalette::ColorRole role, const QColor& background,
                           const QPalette& base);

}  // namespace dbw
