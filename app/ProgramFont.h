// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <string>

class QLabel;

namespace vorn {

// Where Debian's fonts-wine puts its bitmap "MS Sans Serif".
inline constexpr const char* kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// The font of every window on a screen of that device pixel ratio:
// "MS Sans Serif" at 8 points, loaded from kMsSansSerifFile the first time
// it is asked for, on a 1x screen; Liberation Sans at 8 points, of the same
// widths within a pixel or two, on a denser screen (where the bitmap face
// has no strikes) or when that face is not there.
QFont ProgramFontFor(qreal ratio);

// The font of every window, for the application's device pixel ratio (the
// highest of its screens), chosen once.
QFont ProgramFont();

// Widens a one-line label whose caption its width cuts, keeping its left
// edge: in the scalable face a caption may be a pixel or two wider than in
// the bitmap one the layout was drawn for.
void GiveCaptionRoom(QLabel* label);

// The size check of a fixed layout: the width and height a caption needs in
// `font` (one line).
QSize CaptionSize(const QFont& font, const QString& caption);

}  // namespace vorn
