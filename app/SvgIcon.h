// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>
#include <QString>

namespace vorn {

// An icon drawn from an SVG picture of the resources at the sizes windows
// and tool bars ask for; needs no image plugin.
QIcon SvgIcon(const QString& resource);

}  // namespace vorn
