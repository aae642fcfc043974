// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace vorn {

// Shows a window modally over the program's other windows and returns when
// it is hidden again: a QDialog through exec(), any other window through an
// event loop of its own.
void ShowModal(QWidget* window);

}  // namespace vorn
