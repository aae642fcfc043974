// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QClipboard>

#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

using TForm1Keys = FormTest;

struct TTypingCase {
  const char* Field;
  const char* Start;  // set by the program before typing
  // Kept as a code because the position at the end depends on the length of Start.
  int Caret;          // -1: at the end; -2: the whole text selected
  const char* Typed;
  const char* Expected;
};

// Typed characters against the filters of each field, through real key
// events; the caret and the selection do not change what is refused.
TEST_F(TForm1Keys, EachFieldTakesOnlyWhatItsFilterLets) {
  // A refusal can come from the filter or from the field's length limit: "12345" into Edit8 stops
  // at "1234" because that field holds four characters. Selecting "1,5" and typing "7" leaves it
  // alone, since the filter judges the whole text and not what would remain after the replacement.
  WriteDefaultGrades();
  const TTypingCase cases[] = {
      {"Edit7", "", -1, "5.", "5,"},
      {"Edit7", "", -1, "1,5", "1,5"},
      {"Edit7", "1,5", -1, "6", "1,5"},
      {"Edit7", "1", -1, ",,.", "1,"},
      {"Edit7", ",", -1, "5", ","},
      {"Edit7", "", -1, "12345", "12345"},
      {"Edit7", "12345", -1, "6", "12345"},
      {"Edit7", "", -1, "a Z-+*/=e", ""},
      {"Edit8", "1,5", 0, "7", "1,5"},
      {"Edit8", "1,5", 1, "7", "1,5"},
      {"Edit8", "1,5", -2, "7", "1,5"},
      {"Edit8", "1,5", -2, ",", "1,5"},
      {"Edit8", "1,5", -2, ".", "1,5"},
      {"Edit8", "15", 0, ",", ",15"},
      {"Edit8", ",", -1, "5", ","},
      {"Edit8", "", -1, "12345", "1234"},
      {"Edit9", "", -1, "60.0,0", "6000"},
      {"Edit9", "", -1, "123456", "12345"},
      {"Edit1", ",", -1, "5", ",5"},
      {"Edit1", "", -1, "0,12345", "0,12345"},
      {"Edit1", "0,1", -1, ",.", "0,1"},
      {"Edit1", "", -1, "12345678901", "1234567890"},
      {"Edit2", "", -1, "5,555", "5,55"},
      {"Edit2", ",5", -1, "5", ",5"},
      {"Edit2", "", -1, ",5", ","},
      {"Edit2", ",", -1, "5", ","},
      {"Edit2", "1000", -1, ".5", "1000,5"},
      {"Edit10", "", -1, "2,55", "2,5"},
      {"Edit10", ",", -1, "5", ","},
  };
  Form();
  Type("Edit9", "6000");  // lets Edit10 take input
  for (const TTypingCase& each : cases) {
    QLineEdit* edit = Edit(each.Field);
    // Text in one of these three fields disables the other two, and a disabled field takes no
    // keys, so what an earlier row left behind is removed first. The Edit9 rows end with text in
    // it, which keeps Edit10 usable for the last rows.
    for (const char* other : {"Edit1", "Edit2", "Edit10"})
      if (std::string(other) != each.Field) Edit(other)->clear();
    // Setting the text puts the caret at its end and drops the selection, so the caret is placed
    // only afterwards.
    edit->setText(Q(each.Start));
    edit->setFocus();
    if (each.Caret == -2)
      edit->selectAll();
    else if (each.Caret >= 0)
      edit->setCursorPosition(each.Caret);
    QTest::keyClicks(edit, each.Typed);
    EXPECT_EQ(edit->text(), Q(each.Expected))
        << each.Field << " from '" << each.Start << "' typing '" << each.Typed << "'";
  }
}

TEST_F(TForm1Keys, BackspaceDeleteAndArrowsStillEdit) {
  WriteDefaultGrades();
  Type("Edit7", "1,5");
  QLineEdit* edit = Edit("Edit7");
  QTest::keyClick(edit, Qt::Key_Backspace);
  EXPECT_EQ(edit->text(), "1,");
  QTest::keyClick(edit, Qt::Key_Home);
  QTest::keyClick(edit, Qt::Key_Delete);
  EXPECT_EQ(edit->text(), ",");
  // Moves the caret behind the comma; at the start of the text a backspace would have nothing to
  // remove and the next two checks would prove nothing.
  QTest::keyClick(edit, Qt::Key_Right);
  QTest::keyClick(edit, Qt::Key_Backspace, Qt::ControlModifier);  // the delete character
  EXPECT_EQ(edit->text(), ",");
  QTest::keyClick(edit, Qt::Key_H, Qt::ControlModifier);  // types a backspace too
  EXPECT_EQ(edit->text(), "");
}

TEST_F(TForm1Keys, CyrillicLettersAndControlKeysAreRefused) {
  WriteDefaultGrades();
  QLineEdit* edit = Edit("Edit7");
  edit->setFocus();
  // Sent with an explicit text, because keyClicks works with Latin characters only.
  QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, Q("ж"), Qt::NoModifier);
  QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, Q("Ё"), Qt::NoModifier);
  QTest::keyClick(edit, Qt::Key_Return);
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_EQ(edit->text(), "");
}

// Ctrl+V, Ctrl+X and Ctrl+C are control characters the filter refuses, so
// they neither paste nor cut nor copy; Shift+Insert and the context menu
// paste the clipboard's text unfiltered.
TEST_F(TForm1Keys, ClipboardShortcutsAreRefusedButShiftInsertPastes) {
  WriteDefaultGrades();
  QClipboard* clipboard = QApplication::clipboard();
  clipboard->setText("a1");
  QLineEdit* edit = Edit("Edit7");
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "");
  // The same "a1" that the filter would refuse letter by letter arrives whole by this route.
  QTest::keyClick(edit, Qt::Key_Insert, Qt::ShiftModifier);
  EXPECT_EQ(edit->text(), "a1");
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_X, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "a1");
  // Until now the clipboard held "a1" as well, so a copy would have gone unseen; with "9" in it, a
  // working Ctrl+C would change it.
  clipboard->setText("9");
  edit->selectAll();
  QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(clipboard->text(), "9");
  // Undo is refused too, otherwise the pasted text would go away.
  QTest::keyClick(edit, Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(edit->text(), "a1");
}

}  // namespace
}  // namespace vorn::testing
