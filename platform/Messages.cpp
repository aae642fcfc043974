// SPDX-License-Identifier: MIT
#include "platform/Messages.h"

#include <cstdio>

#include "platform/CodePage.h"
#include "platform/Errors.h"

namespace plat {

namespace {

void WriteLine(const std::string& text) {
  const std::string line = Cp1251ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

// Without a window to show, the message goes to standard error and the
// answer is the one the dialog would have focused.
class TStderrMessages : public TMessageSeam {
 public:
  TMsgDlgBtn ShowMessage(TMsgDlgType /*type*/, const std::string& text, TMsgDlgButtons buttons,
                         TMsgDlgBtn default_button) override {
    WriteLine(text);
    return DefaultButton(buttons, default_button);
  }
  void ShowError(const std::string& text) override { WriteLine(text); }
  int ShowChoice(TMsgDlgType /*type*/, const std::string& text,
                 const std::vector<std::string>& /*choices*/, int default_choice,
                 int /*cancel_choice*/) override {
    WriteLine(text);
    return default_choice;
  }
};

TStderrMessages& DefaultSeam() {
  static TStderrMessages seam;
  return seam;
}

TMessageSeam*& Installed() {
  static TMessageSeam* seam = &DefaultSeam();
  return seam;
}

}  // namespace

TMsgDlgBtn DefaultButton(TMsgDlgButtons buttons, TMsgDlgBtn default_button) {
  if ((buttons & default_button) != 0 || buttons == 0) return default_button;
  // The default must be one of the buttons shown: take the first of them.
  for (std::uint16_t bit = 1; bit != 0; bit = static_cast<std::uint16_t>(bit << 1))
    if ((buttons & bit) != 0) return static_cast<TMsgDlgBtn>(bit);
  return default_button;
}

int TMessageSeam::ShowChoice(TMsgDlgType /*type*/, const std::string& /*text*/,
                             const std::vector<std::string>& /*choices*/, int default_choice,
                             int /*cancel_choice*/) {
  return default_choice;
}

TMessageSeam& Messages() { return *Installed(); }

TMessageSeam* SetMessages(TMessageSeam* seam) {
  TMessageSeam* previous = Installed();
  Installed() = seam != nullptr ? seam : &DefaultSeam();
  return previous;
}

TMsgDlgBtn MessageDlg(const std::string& text, TMsgDlgType type, TMsgDlgButtons buttons,
                      TMsgDlgBtn default_button) {
  return Messages().ShowMessage(type, text, buttons, default_button);
}

void ShowException(const std::exception& error) {
  if (dynamic_cast<const EAbort*>(&error) != nullptr) return;
  Messages().ShowError(error.what());
}

}  // namespace plat
