// SPDX-License-Identifier: MIT
#pragma once

#include <QFont>
#include <string>

namespace vorn {

// Where Debian's fonts-wine puts its bitmap "MS Sans Serif".
inline constexpr const char* kMsSansSerifFile = "/usr/share/wine/fonts/ms_sans_serif.ttf";

// The font of every window: "MS Sans Serif" at 8 points, loaded from
// kMsSansSerifFile the first time it is asked for; Liberation Sans at 8
// points when that face is not there.
QFont ProgramFont();

// The size check of a fixed layout: the width and height a caption needs in
// `font` (one line).
QSize CaptionSize(const QFont& font, const QString& caption);

}  // namespace vorn
