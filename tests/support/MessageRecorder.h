// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include "platform/Messages.h"

namespace testsupport {

// Takes the place of the application's message and error display for its
// lifetime: records what the user would see, in order, and answers with the
// default button (or `Answer`, when set) or the focused choice (or
// `Choice`). The seam in force before it comes
// back afterwards.
class TMessageRecorder : public plat::TMessageSeam {
 public:
  TMessageRecorder() : previous_(plat::SetMessages(this)) {}
  ~TMessageRecorder() override { plat::SetMessages(previous_); }
  TMessageRecorder(const TMessageRecorder&) = delete;
  TMessageRecorder& operator=(const TMessageRecorder&) = delete;

  plat::TMsgDlgBtn ShowMessage(plat::TMsgDlgType type, const std::string& text,
                               plat::TMsgDlgButtons buttons,
                               plat::TMsgDlgBtn default_button) override {
    Types.push_back(type);
    Messages.push_back(text);
    Buttons.push_back(buttons);
    return Answer != 0 ? Answer : default_button;
  }
  void ShowError(const std::string& text) override { Errors.push_back(text); }
  int ShowChoice(plat::TMsgDlgType type, const std::string& text,
                 const std::vector<std::string>& choices, int default_choice,
                 int /*cancel_choice*/) override {
    Types.push_back(type);
    Questions.push_back(text);
    Choices.push_back(choices);
    return Choice >= 0 ? Choice : default_choice;
  }

  // 0 answers with the default button.
  plat::TMsgDlgBtn Answer = static_cast<plat::TMsgDlgBtn>(0);
  std::vector<plat::TMsgDlgType> Types;
  std::vector<std::string> Messages;
  std::vector<plat::TMsgDlgButtons> Buttons;
  std::vector<std::string> Errors;
  // Questions asked with choices of their own, and the answer to give them
  // (-1: the focused choice).
  int Choice = -1;
  std::vector<std::string> Questions;
  std::vector<std::vector<std::string>> Choices;

 private:
  plat::TMessageSeam* previous_;
};

}  // namespace testsupport
