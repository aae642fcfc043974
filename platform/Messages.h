// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace plat {

enum class TMsgDlgType : std::uint8_t { Information, Warning, Error, Confirmation };

// One button, or a set of them as bits.
enum TMsgDlgBtn : std::uint16_t {
  mbYes = 1 << 0,
  mbNo = 1 << 1,
  mbOK = 1 << 2,
  mbCancel = 1 << 3,
  mbAbort = 1 << 4,
  mbRetry = 1 << 5,
  mbIgnore = 1 << 6,
};
using TMsgDlgButtons = std::uint16_t;

// The application's one way of showing a message or an error; texts are
// Windows-1251. The default writes to standard error and answers the default
// button; the Qt program installs real dialogs, tests a recorder.
class TMessageSeam {
 public:
  virtual ~TMessageSeam() = default;
  // Returns the button chosen.
  virtual TMsgDlgBtn ShowMessage(TMsgDlgType type, const std::string& text, TMsgDlgButtons buttons,
                                 TMsgDlgBtn default_button) = 0;
  virtual void ShowError(const std::string& text) = 0;
  // Asks the user to choose one of `choices` (button captions, in their
  // order) and returns the index chosen; `cancel_choice` is the answer of
  // Escape and of a dialog closed without a choice, `default_choice` the
  // focused one. A seam without dialogs answers `default_choice`.
  virtual int ShowChoice(TMsgDlgType type, const std::string& text,
                         const std::vector<std::string>& choices, int default_choice,
                         int cancel_choice);
};

// The seam in force; never null.
TMessageSeam& Messages();
// Installs a seam (not owned); null puts the default back. Returns the previous one.
TMessageSeam* SetMessages(TMessageSeam* seam);

// The button a dialog focuses: default_button when it is among buttons (or
// no buttons are given), else the first of buttons in the order above.
TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons, TMsgDlgBtn default_button);

TMsgDlgBtn MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDlgBtn default_button = mbOK);
// Shows the error's message; the silent abort (EAbort) shows nothing.
void ShowException(const std::exception& error);

}  // namespace plat
