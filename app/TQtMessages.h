// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "platform/Messages.h"

namespace vorn {

// The application's title: the caption of the main window and of the
// common error report.
inline constexpr const char* kAppTitleUtf8 = "VORN калькулятор";

// The text the common error report shows for an error: the error's text with
// a full stop added when its last character's code (unsigned, Windows-1251)
// is above that of the full stop.
std::string ErrorReportText(const std::string& text);

// The program's dialogs on Qt message boxes, over the active window. The
// error report is titled with the application title, with the error icon and
// one OK button; messages are titled by their kind ("Information",
// "Warning", "Error", "Confirm") with the buttons asked for.
class TQtMessages : public plat::TMessageSeam {
 public:
  plat::TMsgDlgBtn ShowMessage(plat::TMsgDlgType type, const std::string& text,
                               plat::TMsgDlgButtons buttons,
                               plat::TMsgDlgBtn default_button) override;
  void ShowError(const std::string& text) override;
  // Titled with the application title, the buttons in the order given.
  int ShowChoice(plat::TMsgDlgType type, const std::string& text,
                 const std::vector<std::string>& choices, int default_choice,
                 int cancel_choice) override;
};

}  // namespace vorn
