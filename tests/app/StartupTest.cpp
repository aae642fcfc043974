// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "app/Startup.h"
#include "app/TQtMessages.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

using TStartup = FormTest;

// The scratch directory starts empty, so without WriteDefaultGrades there is no "ms.d" to open.
TEST_F(TStartup, MissingGradesFileIsReportedAndNoWindowIsMade) {
  TVornWindows windows;
  EXPECT_FALSE(CreateWindows(windows));
  EXPECT_EQ(windows.Form1, nullptr);
  EXPECT_EQ(recorder_.Errors, (std::vector<std::string>{"Table1: Error opening file ms.d"}));
  // A window made but not handed over would leave windows.Form1 null, so Qt's own list of
  // top-level widgets is searched too.
  for (QWidget* window : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<TForm1*>(window), nullptr);
}

TEST_F(TStartup, MainWindowIsMadeFirstWithItsGrades) {
  WriteDefaultGrades();
  TVornWindows windows;
  ASSERT_TRUE(CreateWindows(windows));
  ASSERT_NE(windows.Form1, nullptr);
  EXPECT_FALSE(windows.Form1->isVisible());  // shown by the message loop's start
  // The count matches the three records of WriteDefaultGrades.
  EXPECT_EQ(windows.Form1->findChild<QComboBox*>("ComboBox1")->count(), 3);
  EXPECT_TRUE(recorder_.Errors.empty());
}

// The last character is compared with "." (0x2E) by its unsigned value: "5" is 0x35 and gets the
// stop, ")" is 0x29 and does not. The Cyrillic "а" is 0xE0 in code page 1251; as a signed char it
// would be negative and fall below ".".
TEST(ErrorReportText, AddsAFullStopAfterACharacterAboveIt) {
  EXPECT_EQ(ErrorReportText("Table1: Error opening file ms.d"), "Table1: Error opening file ms.d.");
  EXPECT_EQ(ErrorReportText("Done."), "Done.");
  EXPECT_EQ(ErrorReportText("(a)"), "(a)");       // ")" is below "."
  EXPECT_EQ(ErrorReportText("value 5"), "value 5.");
  EXPECT_EQ(ErrorReportText(Cp("ошибка")), Cp("ошибка."));  // above 0x7F
  EXPECT_EQ(ErrorReportText(""), "");
}

// What a message box of the Qt dialogs shows, read while it is open, then
// answered by clicking the button captioned `answer`.
struct TSeenBox {
  QString Title;
  QString Text;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QStringList Buttons;
};

// Call this before the dialog opens: the dialog blocks its caller, and the zero timer fires inside
// the dialog's own event loop. `seen` is held by reference and must outlive the call, while
// `answer` is copied.
void AnswerNextBox(TSeenBox& seen, const QString& answer) {
  QTimer::singleShot(0, [&seen, answer] {
    // A failed ASSERT here leaves only the lambda, not the test.
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    seen.Title = box->windowTitle();
    seen.Text = box->text();
    seen.Icon = box->icon();
    for (QAbstractButton* button : box->buttons()) {
      seen.Buttons << button->text();
      // The loop goes on after the click so that every caption is noted. If no caption equals
      // `answer`, nothing closes the box and the test waits on it.
      if (button->text() == answer) QTest::mouseClick(button, Qt::LeftButton);
    }
  });
}

TEST(TQtMessages, ErrorReportIsTitledWithTheProgramAndHasOneOk) {
  TQtMessages dialogs;
  TSeenBox seen;
  AnswerNextBox(seen, "OK");
  dialogs.ShowError("Table1: Error opening file ms.d");
  EXPECT_EQ(seen.Title, Q("VORN калькулятор"));
  EXPECT_EQ(seen.Text, "Table1: Error opening file ms.d.");
  EXPECT_EQ(seen.Icon, QMessageBox::Critical);
  EXPECT_EQ(seen.Buttons, QStringList{"OK"});
}

// Texts go in as code page 1251 bytes and are compared as the QString the box shows.
TEST(TQtMessages, InformationHasOneOkAndConfirmationAnswersTheButtonClicked) {
  TQtMessages dialogs;
  TSeenBox seen;
  AnswerNextBox(seen, "OK");
  EXPECT_EQ(plat::mbOK, dialogs.ShowMessage(plat::TMsgDlgType::Information,
                                            Cp("Неверный размер трубы."), plat::mbOK, plat::mbOK));
  EXPECT_EQ(seen.Title, "Information");
  EXPECT_EQ(seen.Text, Q("Неверный размер трубы."));
  EXPECT_EQ(seen.Icon, QMessageBox::Information);
  EXPECT_EQ(seen.Buttons, QStringList{"OK"});

  TSeenBox confirm;
  AnswerNextBox(confirm, "Cancel");
  // The last argument is mbOK, so a result of mbCancel can only come from the click.
  EXPECT_EQ(plat::mbCancel,
            dialogs.ShowMessage(plat::TMsgDlgType::Confirmation, "Delete record?",
                                plat::mbOK | plat::mbCancel, plat::mbOK));
  EXPECT_EQ(confirm.Title, "Confirm");
  EXPECT_EQ(confirm.Text, "Delete record?");
  EXPECT_EQ(confirm.Buttons.size(), 2);
  EXPECT_TRUE(confirm.Buttons.contains("OK"));
  EXPECT_TRUE(confirm.Buttons.contains("Cancel"));

  // A fresh TSeenBox, since Buttons is appended to and would keep the captions of the box before.
  TSeenBox confirmed;
  AnswerNextBox(confirmed, "OK");
  EXPECT_EQ(plat::mbOK, dialogs.ShowMessage(plat::TMsgDlgType::Confirmation, "Delete record?",
                                            plat::mbOK | plat::mbCancel, plat::mbOK));
}

}  // namespace
}  // namespace vorn::testing
