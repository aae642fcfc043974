// SPDX-License-Identifier: MIT
#include "app/TQtMessages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

#include "dbwidgets/QtText.h"

namespace vorn {

namespace {

// Shows the program's messages as modal Qt boxes: standard button sets, plain errors, and
// questions with captions worded by the caller. Each call builds its box on the stack over the
// active window, and exec blocks until the user answers. The two that return an answer remember
// which button stands for which id or index and look up the clicked one afterwards. Message texts
// arrive as byte strings and go through dbw::ToQt.
struct TButtonText {
  plat::TMsgDlgBtn Button;
  const char* Text;
  QMessageBox::ButtonRole Role;
};

// The captions every message dialog uses, in their order on the dialog.
constexpr TButtonText kButtons[] = {
    {plat::mbYes, "&Yes", QMessageBox::YesRole},
    {plat::mbNo, "&No", QMessageBox::NoRole},
    {plat::mbOK, "OK", QMessageBox::AcceptRole},
    {plat::mbCancel, "Cancel", QMessageBox::RejectRole},
    {plat::mbAbort, "&Abort", QMessageBox::RejectRole},
    {plat::mbRetry, "&Retry", QMessageBox::AcceptRole},
    {plat::mbIgnore, "&Ignore", QMessageBox::AcceptRole},
};

// Null when no window of the program is active; the box then opens without a parent.
QWidget* DialogParent() { return QApplication::activeWindow(); }

}  // namespace

// Adds a period when the last byte is greater than '.' (0x2E): "Failed" becomes "Failed.", while
// "Failed!" stays, as '!' is 0x21. The casts matter where char is signed: a letter coded from 0x80
// up would otherwise compare as negative and get no period.
std::string ErrorReportText(const std::string& text) {
  if (!text.empty() && static_cast<unsigned char>(text.back()) > static_cast<unsigned char>('.'))
    return text + '.';
  return text;
}

plat::TMsgDlgBtn TQtMessages::ShowMessage(plat::TMsgDlgType type, const std::string& text,
                                          plat::TMsgDlgButtons buttons,
                                          plat::TMsgDlgBtn default_button) {
  QMessageBox box(DialogParent());
  switch (type) {
    case plat::TMsgDlgType::Information:
      box.setWindowTitle("Information");
      box.setIcon(QMessageBox::Information);
      break;
    case plat::TMsgDlgType::Warning:
      box.setWindowTitle("Warning");
      box.setIcon(QMessageBox::Warning);
      break;
    case plat::TMsgDlgType::Error:
      box.setWindowTitle("Error");
      box.setIcon(QMessageBox::Critical);
      break;
    case plat::TMsgDlgType::Confirmation:
      box.setWindowTitle("Confirm");
      box.setIcon(QMessageBox::Question);
      break;
  }
  box.setText(dbw::ToQt(text));
  // An empty set becomes OK before the default is chosen, so the focused button is picked from a
  // set that has one.
  if (buttons == 0) buttons = plat::mbOK;
  const plat::TMsgDlgBtn focused = plat::DefaultButton(buttons, default_button);
  std::vector<std::pair<QAbstractButton*, plat::TMsgDlgBtn>> shown;
  for (const TButtonText& each : kButtons) {
    // The set is a bit mask: mbYes | mbNo passes this test for two table rows and skips the other
    // five.
    if ((buttons & each.Button) == 0) continue;
    QPushButton* button = box.addButton(QString::fromUtf8(each.Text), each.Role);
    shown.emplace_back(button, each.Button);
    if (each.Button == focused) box.setDefaultButton(button);
  }
  // Escape answers Cancel when it is offered, else the focused button.
  plat::TMsgDlgBtn on_escape = (buttons & plat::mbCancel) != 0 ? plat::mbCancel : focused;
  // With Yes and No alone there is no Cancel, so Escape gives the focused button's answer.
  for (const auto& [button, id] : shown)
    if (id == on_escape) box.setEscapeButton(button);
  box.exec();
  // The pointers stay valid here because the box, which owns its buttons, is still in scope.
  for (const auto& [button, id] : shown)
    if (box.clickedButton() == button) return id;
  return on_escape;
}

void TQtMessages::ShowError(const std::string& text) {
  QMessageBox box(DialogParent());
  box.setWindowTitle(QString::fromUtf8(kAppTitleUtf8));
  box.setIcon(QMessageBox::Critical);
  box.setText(dbw::ToQt(ErrorReportText(text)));
  // Named here, not by Qt, so that Qt's translation leaves it as it is.
  box.setDefaultButton(box.addButton(QString::fromUtf8("OK"), QMessageBox::AcceptRole));
  box.exec();
}

int TQtMessages::ShowChoice(plat::TMsgDlgType type, const std::string& text,
                            const std::vector<std::string>& choices, int default_choice,
                            int cancel_choice) {
  QMessageBox box(DialogParent());
  box.setWindowTitle(QString::fromUtf8(kAppTitleUtf8));
  // Any type other than these three gets the information icon.
  box.setIcon(type == plat::TMsgDlgType::Confirmation ? QMessageBox::Question
              : type == plat::TMsgDlgType::Error      ? QMessageBox::Critical
              : type == plat::TMsgDlgType::Warning    ? QMessageBox::Warning
                                                      : QMessageBox::Information);
  box.setText(dbw::ToQt(text));
  std::vector<QAbstractButton*> buttons;
  for (std::size_t i = 0; i < choices.size(); ++i) {
    // One role for all keeps the buttons in the order given.
    QPushButton* button = box.addButton(dbw::ToQt(choices[i]), QMessageBox::ActionRole);
    buttons.push_back(button);
    // Both indexes count from zero within choices. The same index may serve for both, as with
    // three choices and 2 given twice: Enter and Escape then both pick the last button. An index
    // outside the list, such as -1, marks no button.
    if (static_cast<int>(i) == default_choice) box.setDefaultButton(button);
    if (static_cast<int>(i) == cancel_choice) box.setEscapeButton(button);
  }
  box.exec();
  // The result is the position in choices. A click that matches none of them counts as
  // cancel_choice, as with an empty list, where Qt supplies an OK button of its own.
  for (std::size_t i = 0; i < buttons.size(); ++i)
    if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
  return cancel_choice;
}

}  // namespace vorn
