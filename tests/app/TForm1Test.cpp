// SPDX-License-Identifier: MIT
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QSignalSpy>
#include <QTimer>
#include <QToolBar>

#include "app/ProgramFont.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

using TForm1Window = FormTest;

// Drives the pipe weight calculator's main window through typed keys, clicks and menu actions, and
// checks the texts and enabled states that follow. Each test first writes the grade file, since
// the window fills its table and grade list from it when it starts. A chosen grade supplies the
// density, the size fields complete the input, and one button turns them into results that later
// edits may clear. Errors and message boxes land in the fixture's recorder_, so a test can check
// what the user would have been told, or that nothing was said.
TEST_F(TForm1Window, StartsWithTheGradesListedAndEveryFieldEmpty) {
  WriteDefaultGrades();
  TForm1& form = Form();
  EXPECT_EQ(form.windowTitle(), Q("VORN калькулятор"));
  EXPECT_EQ(form.objectName(), "Form1");
  EXPECT_EQ(form.Table1().Name(), "Table1");
  EXPECT_EQ(form.Table1().TableName(), "ms.d");
  EXPECT_EQ(form.Table1().LoadMode(), ilvar::lmFile);
  EXPECT_TRUE(form.Table1().Active());
  EXPECT_EQ(form.DataSource1().DataSet(), &form.Table1());
  EXPECT_EQ(Grades()->count(), 3);
  // The list is filled but nothing is chosen in it, so there is no density yet and the calculate
  // button below starts disabled.
  EXPECT_EQ(Grades()->currentIndex(), -1);
  EXPECT_EQ(Grades()->currentText(), "");
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8",
                           "Edit9", "Edit10"})
    EXPECT_EQ(Edit(name)->text(), "") << name;
  EXPECT_TRUE(Edit("Edit1")->isEnabled());
  EXPECT_TRUE(Edit("Edit2")->isEnabled());
  // A count of pieces means nothing without a piece length, so this field stays disabled while
  // Edit9 is empty.
  EXPECT_FALSE(Edit("Edit10")->isEnabled());
  EXPECT_FALSE(Button("SpeedButton1")->isEnabled());
  for (const char* name : {"Edit3", "Edit4", "Edit5", "Edit6"})
    EXPECT_TRUE(Edit(name)->isReadOnly()) << name;
  EXPECT_TRUE(recorder_.Errors.empty());
}

// The list is in the locale's order without regard to case (digits, then
// Cyrillic, then Latin), whatever the table's order.
TEST_F(TForm1Window, GradeListIsSortedWithoutRegardToCase) {
  WriteGrades({{"AISI 304", 7900.0},
               {Cp("ст20"), 7859.0},
               {Cp("Ст3"), 7850.0},
               {Cp("б"), 1.0},
               {Cp("А"), 1.0},
               {"12X18H10T", 7900.0},
               {Cp("Ё"), 1.0},
               {Cp("е"), 1.0},
               {Cp("ж"), 1.0}});
  // The expected order pins three cases: "ст20" precedes "Ст3" because 2 sorts before 3 and case
  // is ignored, "Ё" stands beside "е" although its character code lies outside the run from А to
  // я, and "AISI 304" comes last although it is the first record.
  QStringList shown;
  for (int i = 0; i < Grades()->count(); ++i) shown << Grades()->itemText(i);
  EXPECT_EQ(shown, (QStringList{"12X18H10T", Q("А"), Q("б"), Q("е"), Q("Ё"), Q("ж"), Q("ст20"),
                                Q("Ст3"), "AISI 304"}));
}

// Edit7 is the outer diameter and Edit8 the wall, in millimetres. The batch is given as a weight
// (Edit1), a length in metres (Edit2) or a count (Edit10) of pieces of Edit9 millimetres. Results
// are the weight of one metre in kilograms (Edit3) and the batch's weight (Edit4), length (Edit5)
// and count (Edit6).
TEST_F(TForm1Window, CalculatesThroughTheWindowInTonnesAndKilograms) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(1);  // 12X18H10T, Ст20, Ст3 in the list
  EXPECT_EQ(Grades()->currentText(), Q("Ст20"));
  ChooseGrade(2);
  EXPECT_EQ(Grades()->currentText(), Q("Ст3"));
  // The button needs a grade, a diameter and a wall together; it stays disabled until the last of
  // the three is filled.
  EXPECT_FALSE(Button("SpeedButton1")->isEnabled());
  Type("Edit7", "57");
  EXPECT_FALSE(Button("SpeedButton1")->isEnabled());
  // Typed with a point here and with a comma in other tests: both must give the same wall, and so
  // the same 4,618.
  Type("Edit8", "3.5");
  EXPECT_TRUE(Button("SpeedButton1")->isEnabled());
  Type("Edit2", "1000");
  // Weight, length and count are alternative ways to give one batch, so filling one disables the
  // others.
  EXPECT_FALSE(Edit("Edit1")->isEnabled());
  EXPECT_EQ(Button("SpeedButton4")->text(), Q("тн."));

  Click("SpeedButton1");
  // π × (57 − 3.5) × 3.5 × 7850 / 1,000,000 = 4.6179, shown with three decimals.
  EXPECT_EQ(Text("Edit3"), "4,618");
  // Equal to the line above only because the length is 1000 m: 1000 × 4,618 kg is 4618 kg, or
  // 4,618 tonnes.
  EXPECT_EQ(Text("Edit4"), "4,618");
  EXPECT_EQ(Text("Edit5"), "1000");
  // No piece length was given, so the count of pieces is left empty and no error is raised.
  EXPECT_EQ(Text("Edit6"), "");

  Click("SpeedButton4");
  EXPECT_EQ(Button("SpeedButton4")->text(), Q("кг."));
  // The unit button converts the text already shown, 4,618 × 1000, without calculating again, so
  // no decimal is added.
  EXPECT_EQ(Text("Edit4"), "4618");
  Click("SpeedButton1");
  // A fresh calculation writes kilograms with one decimal. It gives 4618,0 and not 4617,9 because
  // the batch is worked out from the rounded 4,618 and not from 4.61787.
  EXPECT_EQ(Text("Edit4"), "4618,0");
  EXPECT_EQ(Text("Edit5"), "1000");
  EXPECT_TRUE(recorder_.Errors.empty());
  EXPECT_TRUE(recorder_.Messages.empty());
}

TEST_F(TForm1Window, CountAndPieceLengthGiveTheBatch) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(2);
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  Type("Edit9", "6000");
  Type("Edit10", "10");
  EXPECT_FALSE(Edit("Edit1")->isEnabled());
  EXPECT_FALSE(Edit("Edit2")->isEnabled());
  Click("SpeedButton4");  // kilograms
  Click("SpeedButton1");
  // 10 pieces of 6000 mm make 60 m. The weight is 60 × 4,618 = 277,08, shown as 277,1, and
  // dividing 60 m by 6 m gives the count back as 10,0.
  EXPECT_EQ(Text("Edit5"), "60");
  EXPECT_EQ(Text("Edit4"), "277,1");
  EXPECT_EQ(Text("Edit6"), "10,0");
}

TEST_F(TForm1Window, GivenWeightUnitButtonConvertsTheGivenWeightAndClearsTheBatch) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(2);
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  Type("Edit1", "1");
  Click("SpeedButton1");
  // One tonne is 1000 kg, and 1000 / 4,618 = 216,54 m, shown with one decimal.
  EXPECT_EQ(Text("Edit5"), "216,5");
  Click("SpeedButton3");
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("кг."));
  EXPECT_EQ(Text("Edit1"), "1000");
  // The weight of one metre depends only on the grade and the size, so it survives a change of the
  // given weight while the batch results are cleared.
  EXPECT_EQ(Text("Edit3"), "4,618");
  EXPECT_EQ(Text("Edit4"), "");
  EXPECT_EQ(Text("Edit5"), "");
}

// The limit of ten characters is for typing: a weight turned into kilograms
// is written whole, and typing stays refused until the text is back within it.
TEST_F(TForm1Window, GivenWeightLongerThanTheTypingLimitIsWrittenWhole) {
  WriteDefaultGrades();
  Form();
  Type("Edit1", "12345678");
  Click("SpeedButton3");
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("кг."));
  // Eleven characters, one over the limit. Cut to ten it would read 1234567800, a tenth of the
  // real weight.
  EXPECT_EQ(Text("Edit1"), "12345678000");
  Type("Edit1", "9");
  EXPECT_EQ(Text("Edit1"), "12345678000");
  // Removing one character leaves ten, which is exactly the limit, so the next typed 9 is still
  // refused.
  QTest::keyClick(Edit("Edit1"), Qt::Key_Backspace);
  Type("Edit1", "9");
  EXPECT_EQ(Text("Edit1"), "1234567800");
  Click("SpeedButton3");
  EXPECT_EQ(Text("Edit1"), "1234567,8");
  // Back in tonnes the text has nine characters, so one more digit fits and the one after it is
  // refused.
  Type("Edit1", "9");
  EXPECT_EQ(Text("Edit1"), "1234567,89");
  Type("Edit1", "9");
  EXPECT_EQ(Text("Edit1"), "1234567,89");
  EXPECT_TRUE(recorder_.Errors.empty());
}

TEST_F(TForm1Window, PastedNonNumberReachesTheErrorReport) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(2);
  Type("Edit7", "57");
  QApplication::clipboard()->setText("3a");
  QLineEdit* wall = Edit("Edit8");
  wall->setFocus();
  // Shift+Insert pastes the clipboard, which brings a letter into the field in one step instead of
  // key by key.
  QTest::keyClick(wall, Qt::Key_Insert, Qt::ShiftModifier);
  // Stops the test if the paste did not arrive, since the error checked below would then have
  // another cause or none.
  ASSERT_EQ(wall->text(), "3a");
  // The click takes effect, so the button is enabled by a filled field and not by a valid number;
  // the conversion fails only once the calculation runs.
  Click("SpeedButton1");
  EXPECT_EQ(recorder_.Errors, (std::vector<std::string>{"'3a' is not a valid floating point value"}));
  EXPECT_EQ(Text("Edit3"), "");
}

TEST_F(TForm1Window, WallAboveHalfTheDiameterShowsTheSizeMessageAndChangesNothing) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(2);
  Type("Edit7", "57");
  // Exactly half of 57, which is a solid bar and still allowed: π × 28.5 × 28.5 × 7850 / 1,000,000
  // = 20,031. The next value, 28,6, is the first one typed above the limit.
  Type("Edit8", "28,5");
  Click("SpeedButton1");
  EXPECT_EQ(Text("Edit3"), "20,031");
  // Changing the wall already clears the old result, so the empty Edit3 after the second click
  // shows that the refused calculation wrote nothing.
  Edit("Edit8")->clear();
  Type("Edit8", "28,6");
  Click("SpeedButton1");
  EXPECT_EQ(Text("Edit3"), "");
  // An ASSERT, because the two lines below read element 0 of lists that are filled along with this
  // one.
  ASSERT_EQ(recorder_.Messages, (std::vector<std::string>{Cp("Неверный размер трубы.")}));
  EXPECT_EQ(recorder_.Types[0], plat::TMsgDlgType::Information);
  EXPECT_EQ(recorder_.Buttons[0], plat::mbOK);
}

TEST_F(TForm1Window, ZeroPieceLengthReportsTheDivisionAndKeepsWhatWasWritten) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(2);
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  // A zero counts as a piece length given, unlike an empty field, so the calculation goes on to
  // divide by it.
  Type("Edit9", "0");
  Type("Edit2", "10");
  Click("SpeedButton1");
  EXPECT_EQ(recorder_.Errors, (std::vector<std::string>{"Floating point division by zero"}));
  // Results are written one at a time, with the count of pieces after these two. The division
  // fails at the count, and what was written before it stays.
  EXPECT_EQ(Text("Edit3"), "4,618");
  EXPECT_EQ(Text("Edit5"), "10");
  EXPECT_EQ(Text("Edit6"), "");
}

TEST_F(TForm1Window, ChangeRulesEnableTheBatchFieldsAndClearStaleResults) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(2);
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  Type("Edit9", "6000");
  EXPECT_TRUE(Edit("Edit10")->isEnabled());
  Type("Edit1", "1");
  EXPECT_FALSE(Edit("Edit2")->isEnabled());
  EXPECT_FALSE(Edit("Edit10")->isEnabled());
  Click("SpeedButton1");
  // 216,5 m divided into pieces of 6 m is 36,08, shown as 36,1.
  EXPECT_EQ(Text("Edit6"), "36,1");

  // A new piece length clears no result.
  Type("Edit9", "0");
  EXPECT_EQ(Text("Edit6"), "36,1");
  EXPECT_TRUE(Edit("Edit10")->isEnabled());  // whatever Edit1 holds

  QTest::keyClick(Edit("Edit1"), Qt::Key_Backspace);
  EXPECT_TRUE(Edit("Edit2")->isEnabled());
  EXPECT_TRUE(Edit("Edit10")->isEnabled());
  // Emptying the given weight clears only the batch results; the weight of one metre does not
  // depend on it.
  EXPECT_EQ(Text("Edit3"), "4,618");
  EXPECT_EQ(Text("Edit4"), "");
  EXPECT_EQ(Text("Edit5"), "");
  EXPECT_EQ(Text("Edit6"), "");

  Type("Edit10", "4");
  EXPECT_FALSE(Edit("Edit1")->isEnabled());
  EXPECT_FALSE(Edit("Edit2")->isEnabled());
  // Emptying the piece length empties the count, whose rule enables the
  // other two, and disables it.
  Edit("Edit9")->clear();
  EXPECT_EQ(Text("Edit10"), "");
  EXPECT_FALSE(Edit("Edit10")->isEnabled());
  EXPECT_TRUE(Edit("Edit1")->isEnabled());
  EXPECT_TRUE(Edit("Edit2")->isEnabled());

  Type("Edit2", "5");
  EXPECT_FALSE(Edit("Edit1")->isEnabled());
  EXPECT_FALSE(Edit("Edit10")->isEnabled());
  QTest::keyClick(Edit("Edit2"), Qt::Key_Backspace);
  EXPECT_TRUE(Edit("Edit1")->isEnabled());
  EXPECT_FALSE(Edit("Edit10")->isEnabled());  // no piece length

  // The size fields clear every result and decide the command.
  Click("SpeedButton1");
  // With weight, length and count all empty, the calculation still gives the weight of one metre.
  EXPECT_EQ(Text("Edit3"), "4,618");
  QTest::keyClick(Edit("Edit8"), Qt::Key_Backspace);
  EXPECT_EQ(Text("Edit3"), "");
  // The wall now reads "3,", which still counts as filled. Two more backspaces empty it, and only
  // then is the button disabled.
  EXPECT_TRUE(Button("SpeedButton1")->isEnabled());
  QTest::keyClick(Edit("Edit8"), Qt::Key_Backspace);
  QTest::keyClick(Edit("Edit8"), Qt::Key_Backspace);
  EXPECT_FALSE(Button("SpeedButton1")->isEnabled());
  Type("Edit8", "3");
  Click("SpeedButton1");
  // Another grade means another density, so the result is cleared, but all three inputs remain
  // filled and the button stays enabled.
  ChooseGrade(1);
  EXPECT_EQ(Text("Edit3"), "");
  EXPECT_TRUE(Button("SpeedButton1")->isEnabled());
}

TEST_F(TForm1Window, ClearReturnsToTheStartStateKeepingUnitsAndReloadingTheGrades) {
  WriteDefaultGrades();
  Form();
  ChooseGrade(2);
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  Type("Edit9", "6000");
  Type("Edit10", "2");
  Click("SpeedButton3");
  Click("SpeedButton1");
  // The new record is posted to the open table but not saved to the file, so the fourth entry
  // expected below shows that clearing refills the list from the records in memory.
  Form().Table1().Append();
  Form().Table1().FieldByName("MS")->SetAsString("09G2S");
  Form().Table1().FieldByName("KOEF")->SetAsFloat(7850.0);
  Form().Table1().Post();

  Click("SpeedButton2");
  EXPECT_EQ(Grades()->currentIndex(), -1);
  EXPECT_EQ(Grades()->count(), 4);
  EXPECT_EQ(Grades()->itemText(0), "09G2S");
  for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8",
                           "Edit9", "Edit10"})
    EXPECT_EQ(Edit(name)->text(), "") << name;
  EXPECT_FALSE(Edit("Edit10")->isEnabled());
  EXPECT_TRUE(Edit("Edit1")->isEnabled());
  EXPECT_TRUE(Edit("Edit2")->isEnabled());
  EXPECT_FALSE(Button("SpeedButton1")->isEnabled());
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("кг."));
  // Refilling the list walks the table to its end and leaves it there, so a grade's record has to
  // be located again before its density is read.
  EXPECT_TRUE(Form().Table1().Eof());
}

// Either of two equal entries locates the first record of that name.
TEST_F(TForm1Window, TwoEqualGradeNamesBothLocateTheFirstRecord) {
  WriteGrades({{Cp("Ст3"), 7850.0}, {"A", 1.0}, {Cp("Ст3"), 8000.0}});
  Form();
  ASSERT_EQ(Grades()->count(), 3);
  EXPECT_EQ(Grades()->itemText(0), Q("Ст3"));
  EXPECT_EQ(Grades()->itemText(1), Q("Ст3"));
  // The lookup goes by name and not by position in the list. If the second entry reached the third
  // record, the density would be 8000 and the weight of one metre 4,706 instead of 4,618.
  for (int entry : {0, 1}) {
    ChooseGrade(entry);
    EXPECT_DOUBLE_EQ(Form().Table1().FieldByName("KOEF")->AsFloat(), 7850.0) << entry;
  }
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  Click("SpeedButton1");
  EXPECT_EQ(Text("Edit3"), "4,618");
}

// One row of the expected layout. Geometry is relative to the control named in Parent, as Qt
// reports it, so moving a group box leaves the rows of its children unchanged.
struct TPlace {
  const char* Name;
  const char* Parent;
  QRect Geometry;
};

TEST_F(TForm1Window, ControlsStandWhereTheLayoutPutsThem) {
  WriteDefaultGrades();
  const TPlace places[] = {
      {"Label1", "Panel4", {8, 16, 65, 13}},         {"ComboBox1", "Panel4", {80, 8, 129, 21}},
      {"Label2", "Panel4", {12, 41, 39, 13}},        {"Edit7", "Panel4", {56, 36, 33, 19}},
      {"Label3", "Panel4", {90, 40, 5, 13}},         {"Edit8", "Panel4", {97, 36, 32, 19}},
      {"Label4", "Panel4", {131, 41, 5, 13}},        {"Edit9", "Panel4", {138, 36, 49, 19}},
      {"Label5", "Panel4", {192, 41, 19, 13}},       {"GroupBox1", "Panel4", {8, 57, 201, 89}},
      {"Label6", "GroupBox1", {20, 21, 56, 13}},     {"Edit1", "GroupBox1", {80, 16, 89, 19}},
      {"SpeedButton3", "GroupBox1", {172, 16, 23, 22}}, {"Label8", "GroupBox1", {8, 45, 68, 13}},
      {"Edit2", "GroupBox1", {80, 40, 89, 19}},      {"Label9", "GroupBox1", {176, 45, 11, 13}},
      {"Label7", "GroupBox1", {16, 69, 59, 13}},     {"Edit10", "GroupBox1", {80, 64, 89, 19}},
      {"Label13", "GroupBox1", {176, 69, 16, 13}},   {"SpeedButton1", "Panel4", {8, 149, 201, 22}},
      {"GroupBox2", "Panel4", {8, 171, 201, 113}},   {"Label10", "GroupBox2", {24, 21, 51, 13}},
      {"Edit3", "GroupBox2", {80, 16, 89, 19}},      {"Label11", "GroupBox2", {176, 21, 14, 13}},
      {"Label12", "GroupBox2", {16, 45, 56, 13}},    {"Edit4", "GroupBox2", {80, 40, 89, 19}},
      {"SpeedButton4", "GroupBox2", {172, 40, 23, 22}}, {"Label14", "GroupBox2", {8, 69, 68, 13}},
      {"Edit5", "GroupBox2", {80, 64, 89, 19}},      {"Label15", "GroupBox2", {176, 69, 11, 13}},
      {"Label16", "GroupBox2", {16, 93, 59, 13}},    {"Edit6", "GroupBox2", {80, 88, 89, 19}},
      {"Label17", "GroupBox2", {176, 93, 16, 13}},   {"SpeedButton2", "Panel4", {9, 288, 200, 22}},
  };
  for (const TPlace& place : places) {
    QWidget* widget = Find(place.Name);
    // Ends the test at a missing control, because the lines below dereference the pointer.
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->parentWidget()->objectName(), place.Parent) << place.Name;
    EXPECT_EQ(widget->geometry(), place.Geometry) << place.Name;
  }
  EXPECT_EQ(Edit("Edit7")->maxLength(), 5);
  EXPECT_EQ(Edit("Edit8")->maxLength(), 4);
  EXPECT_EQ(Edit("Edit9")->maxLength(), 5);
  EXPECT_EQ(Edit("Edit1")->maxLength(), 10);
  EXPECT_EQ(Edit("Edit2")->maxLength(), 10);
  EXPECT_EQ(Find("ToolBar1")->height(), 29);
  EXPECT_EQ(Find("StatusBar1")->height(), 19);
  QWidget* panel = Find("Panel4");
  // The lowest button starts at 288 and is 22 high, so the panel must reach at least 310 or the
  // button would be cut off.
  EXPECT_GE(panel->height(), 288 + 22);
  EXPECT_EQ(Form().size(), QSize(219, 391));
  // Equal minimum and maximum sizes are what keep the user from resizing the window.
  EXPECT_EQ(Form().minimumSize(), Form().maximumSize());
  EXPECT_FALSE(Form().windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_TRUE(Form().windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
}

// Every caption is whole in the program's font at the size its control has.
TEST_F(TForm1Window, EveryCaptionFitsItsControl) {
  WriteDefaultGrades();
  const QFont font = ProgramFont();
  EXPECT_EQ(Form().font(), font);
  for (QLabel* label : Form().findChildren<QLabel*>()) {
    const QSize need = CaptionSize(label->font(), label->text());
    EXPECT_LE(need.width(), label->width()) << label->objectName().toStdString();
    // Two pixels of slack in height only; the width gets none, since a caption that is too wide
    // loses letters.
    EXPECT_LE(need.height(), label->height() + 2) << label->objectName().toStdString();
  }
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"}) {
    QToolButton* button = Button(name);
    // The 4 pixels leave room for the button's border on both sides of the caption.
    EXPECT_LE(CaptionSize(button->font(), button->text()).width() + 4, button->width()) << name;
    EXPECT_LE(button->sizeHint().height(), button->height()) << name;
  }
  for (QGroupBox* group : Form().findChildren<QGroupBox*>())
    EXPECT_LE(CaptionSize(group->font(), group->title()).width() + 16, group->width());
}

TEST_F(TForm1Window, FocusMovesInTheLayoutsOrderAndSkipsTheButtons) {
  WriteDefaultGrades();
  Form();
  Type("Edit9", "1");  // Edit10 takes focus only when enabled
  Grades()->setFocus();
  QStringList order{"ComboBox1"};
  // Ten Tab presses from the grade list reach each edit field once. Read-only result fields take
  // focus too, and the order follows the places on the form, not the numbers in the names.
  for (int i = 0; i < 10; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    order << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(order, (QStringList{"ComboBox1", "Edit7", "Edit8", "Edit9", "Edit1", "Edit2", "Edit10",
                                "Edit3", "Edit4", "Edit5", "Edit6"}));
  // Without focus of their own, the buttons leave the cursor in the field being edited when they
  // are clicked.
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"})
    EXPECT_EQ(Button(name)->focusPolicy(), Qt::NoFocus) << name;
}

TEST_F(TForm1Window, MenusAndToolBarCarryTheFiveCommands) {
  WriteDefaultGrades();
  QStringList menus;
  for (QAction* menu : Form().menuBar()->actions()) {
    QStringList items;
    // Assumes that each entry of the menu bar opens a submenu; a plain action there would have a
    // null menu() and crash the test.
    for (QAction* item : menu->menu()->actions()) items << item->text();
    menus << menu->text() + ": " + items.join(", ");
  }
  // The captions as shown, each with its mnemonic (the letter after "&",
  // underlined where the desktop shows mnemonics, the "&" never drawn).
  EXPECT_EQ(menus, (QStringList{Q("&Файл: &Выход"), Q("&БД: &Марка стали"),
                                Q("&Настройки: &Цвет"), Q("&Помощь: &Помощь, &О программе")}));
  EXPECT_EQ(QStringList(menus).replaceInStrings("&", ""),
            (QStringList{Q("Файл: Выход"), Q("БД: Марка стали"), Q("Настройки: Цвет"),
                         Q("Помощь: Помощь, О программе")}));
  QStringList tools;
  for (QAction* action : Find<QToolBar>("ToolBar1")->actions())
    tools << (action->isSeparator() ? QString("|") : action->objectName());
  EXPECT_EQ(tools, (QStringList{"Exit", "|", "MS", "|", "Color", "|", "Help", "info"}));
  for (QAction* action : Find<QToolBar>("ToolBar1")->actions()) {
    // Separators are actions too but carry no icon, so they are left out of the icon and width
    // checks.
    if (action->isSeparator()) continue;
    EXPECT_FALSE(action->icon().isNull()) << action->objectName().toStdString();
    EXPECT_EQ(Find<QToolBar>("ToolBar1")->widgetForAction(action)->width(), 25);
  }
  EXPECT_FALSE(Form().windowIcon().isNull());
  EXPECT_EQ(Find<QStatusBar>("StatusBar1")->currentMessage(), "");
}

TEST_F(TForm1Window, GradeEditorAndAboutWindowAreShownModally) {
  WriteDefaultGrades();
  QWidget editor;
  QWidget about;
  Form().SetGradeEditor(&editor);
  Form().SetAboutWindow(&about);
  bool editor_modal = false;
  // The check has to be queued before the command is triggered: trigger() returns only when the
  // modal window is gone, and the timer fires inside that window's own event loop. Hiding the
  // window there ends the loop; without it the test would hang.
  QTimer::singleShot(0, &editor, [&] {
    editor_modal = editor.isVisible() && QApplication::activeModalWidget() == &editor;
    editor.hide();
  });
  Form().findChild<QAction*>("MS")->trigger();
  EXPECT_TRUE(editor_modal);
  EXPECT_FALSE(editor.isVisible());
  bool about_modal = false;
  QTimer::singleShot(0, &about, [&] {
    about_modal = about.isVisible() && about.isModal();
    about.close();
  });
  Form().findChild<QAction*>("info")->trigger();
  EXPECT_TRUE(about_modal);
}

TEST_F(TForm1Window, ExitClosesTheWindow) {
  WriteDefaultGrades();
  // The spy must be listening before the command runs. A count of exactly 1 also catches a close
  // that is signalled twice.
  QSignalSpy closed(&Form(), &TForm1::closed);
  Form().findChild<QAction*>("Exit")->trigger();
  EXPECT_EQ(closed.count(), 1);
  // Closing only hides the window; the object still exists and can be asked.
  EXPECT_FALSE(Form().isVisible());
}

}  // namespace
}  // namespace vorn::testing
