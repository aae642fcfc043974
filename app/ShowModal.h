// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

namespace vorn {

// Shows a window modally over the program's other windows and returns when
// it is hidden again: a QDialog through exec(), any other window through an
// event loop of its own.
void ShowModal(QWidget* window);

// The grade editor and the About window are dialogs, though not QDialogs:
// a screen reader is told so (by their role), as it is of any other dialog
// window. Called as each is made; it takes effect once per program.
void UseDialogRoleForModalWindows();

}  // namespace vorn
