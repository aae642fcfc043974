// SPDX-License-Identifier: MIT
// Every command of the main window without a mouse, by real key events:
// Enter calculates from any field, F1 opens the help, the menus open by
// their letters, and the keys of the buttons that take no focus.
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/TForm3.h"
#include "app/THelpWindow.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

using Keyboard = FormTest;

// A key as a keyboard sends it, text included (Cyrillic too).
void SendKey(QWidget* target, int key, const QString& text, Qt::KeyboardModifiers modifiers) {
  QTest::sendKeyEvent(QTest::Press, target, static_cast<Qt::Key>(key), text, modifiers);
  QTest::sendKeyEvent(QTest::Release, target, static_cast<Qt::Key>(key), text, modifiers);
}

TEST_F(Keyboard, EnterInAnyFieldCalculatesWhileTheCommandIsEnabled) {
  WriteDefaultGrades();
  Form();
  // Not yet enabled: Enter changes nothing, and types nothing.
  Type("Edit7", "57");
  QTest::keyClick(Edit("Edit7"), Qt::Key_Return);
  EXPECT_EQ(Text("Edit7"), "57");
  EXPECT_EQ(Text("Edit3"), "");
  ChooseGrade(0);
  Type("Edit8", "3,5");
  ASSERT_TRUE(Button("SpeedButton1")->isEnabled());
  for (const char* field : {"ComboBox1", "Edit7", "Edit8", "Edit9", "Edit1", "Edit2", "Edit3"}) {
    Edit("Edit3")->clear();
    QWidget* target = Find(field);
    target->setFocus();
    QTest::keyClick(target, field[0] == 'C' ? Qt::Key_Enter : Qt::Key_Return,
                    field[0] == 'C' ? Qt::KeypadModifier : Qt::NoModifier);
    EXPECT_FALSE(Text("Edit3").empty()) << field;
    EXPECT_EQ(QApplication::focusWidget(), target) << field;
  }
  EXPECT_EQ(Text("Edit7"), "57");
  EXPECT_EQ(Text("Edit8"), "3,5");
}

TEST_F(Keyboard, F1OpensTheHelp) {
  WriteDefaultGrades();
  Type("Edit7", "5");
  QTest::keyClick(Edit("Edit7"), Qt::Key_F1);
  ASSERT_NE(Form().HelpWindow(), nullptr);
  EXPECT_TRUE(Form().HelpWindow()->isVisible());
  EXPECT_EQ(Text("Edit7"), "5");
}

// Alt and a menu's letter opens it; every item of a menu has a letter of
// its own.
TEST_F(Keyboard, EachMenuOpensByItsLetter) {
  WriteDefaultGrades();
  Type("Edit7", "5");
  const QList<QAction*> menus = Form().menuBar()->actions();
  ASSERT_EQ(menus.size(), 4);
  for (QAction* menu : menus) {
    const QKeySequence mnemonic = QKeySequence::mnemonic(menu->text());
    ASSERT_FALSE(mnemonic.isEmpty()) << menu->text().toStdString();
    const int key = mnemonic[0].key();
    SendKey(Edit("Edit7"), key, QString(QChar(key)).toLower(), Qt::AltModifier);
    EXPECT_TRUE(menu->menu()->isVisible()) << menu->text().toStdString();
    QSet<int> letters;
    for (QAction* item : menu->menu()->actions()) {
      const QKeySequence own = QKeySequence::mnemonic(item->text());
      ASSERT_FALSE(own.isEmpty()) << item->text().toStdString();
      EXPECT_FALSE(letters.contains(own[0].toCombined())) << item->text().toStdString();
      letters.insert(own[0].toCombined());
    }
    // Escape closes it and gives the field its keyboard back.
    QTest::keyClick(menu->menu(), Qt::Key_Escape);
    if (Form().menuBar()->activeAction() != nullptr)
      QTest::keyClick(Form().menuBar(), Qt::Key_Escape);
    EXPECT_FALSE(menu->menu()->isVisible());
    Edit("Edit7")->setFocus();
  }
  EXPECT_EQ(Text("Edit7"), "5");
  // F10 opens the first menu.
  Edit("Edit7")->setFocus();
  QTest::keyClick(Edit("Edit7"), Qt::Key_F10);
  EXPECT_TRUE(menus.first()->menu()->isVisible());
  menus.first()->menu()->hide();
}

// The buttons that take no focus answer keys of their own from any field,
// and no field sees those keys as characters.
TEST_F(Keyboard, TheUnitButtonsAndClearHaveKeys) {
  WriteDefaultGrades();
  Type("Edit1", "5");
  QTest::keyClick(Edit("Edit1"), TForm1::kGivenUnitKey);
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("кг."));
  EXPECT_EQ(Text("Edit1"), "5000");
  QTest::keyClick(Edit("Edit1"), TForm1::kTotalUnitKey);
  EXPECT_EQ(Button("SpeedButton4")->text(), Q("кг."));
  EXPECT_EQ(Text("Edit1"), "5000");
  Type("Edit7", "57");
  QTest::keyClick(Edit("Edit7"), TForm1::kClearKey);
  EXPECT_EQ(Text("Edit7"), "");
  EXPECT_EQ(Text("Edit1"), "");
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("кг."));
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
    EXPECT_EQ(Button(name)->focusPolicy(), Qt::NoFocus) << name;
}

// The About window's "Закрыть" takes no focus: Escape and Enter close it.
TEST(AboutKeyboard, EscapeAndEnterCloseTheAboutWindow) {
  for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return}) {
    TForm3 about([] { return QColor(Qt::white); });
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    about.activateWindow();
    QTest::keyClick(&about, key);
    EXPECT_FALSE(about.isVisible()) << key;
  }
}

}  // namespace
}  // namespace vorn::testing
