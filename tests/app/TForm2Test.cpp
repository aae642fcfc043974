// SPDX-License-Identifier: MIT
// The grade editor offscreen, over the real main window and its table file,
// driven with real key and mouse events: editing, posting, deleting, the
// save when it closes (and when that save fails), and its colour.
#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <filesystem>
#include <functional>

#include "app/ProgramFont.h"
#include "app/Startup.h"
#include "app/TColorDialog.h"
#include "app/TForm2.h"
#include "app/TForm3.h"
#include "dbwidgets/TDBGrid.h"
#include "dbwidgets/TDBNavigator.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

// Reads a table file afresh, as the next start of the program would: its
// grades in file order.
std::vector<std::pair<std::string, double>> GradesInFile() {
  ilvar::TIlvarTable table;
  table.SetName("Check");
  table.SetTableName("ms.d");
  table.SetLoadMode(ilvar::lmFile);
  table.Open();
  std::vector<std::pair<std::string, double>> grades;
  for (table.First(); !table.Eof(); table.Next()) {
    grades.emplace_back(table.FieldByName("MS")->AsString(), table.FieldByName("KOEF")->AsFloat());
  }
  return grades;
}

// The grades the table holds in memory, in its order.
std::vector<std::pair<std::string, double>> GradesInTable(ilvar::TIlvarTable& table) {
  std::vector<std::pair<std::string, double>> grades;
  for (table.First(); !table.Eof(); table.Next()) {
    grades.emplace_back(table.FieldByName("MS")->AsString(), table.FieldByName("KOEF")->AsFloat());
  }
  return grades;
}

// Chooses the entry at `index` of a main window's grade list with the
// keyboard.
void ChooseGradeIn(TForm1& form, int index) {
  auto* list = form.findChild<QComboBox*>("ComboBox1");
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Home);
  for (int i = list->currentIndex(); i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
  ASSERT_EQ(list->currentIndex(), index);
}

// The program's font, as the program sets it, for one test.
class TProgramFont {
 public:
  TProgramFont() { QApplication::setFont(ProgramFont()); }
  ~TProgramFont() { QApplication::setFont(previous_); }

 private:
  const QFont previous_ = QApplication::font();
};

class TForm2Test : public FormTest {
 protected:
  void SetUp() override {
    WriteDefaultGrades();
    editor_ = std::make_unique<TForm2>(Form());
  }
  void TearDown() override { editor_.reset(); }

  TProgramFont font_;

  void OpenEditor() {
    editor_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(editor_.get()));
    Grid()->setFocus();
  }
  // Closes the editor as its title bar's close button does: through the
  // window, so a refusal keeps it open.
  bool CloseEditor() {
    QCloseEvent close;
    QApplication::sendEvent(editor_->windowHandle(), &close);
    return !editor_->isVisible();
  }

  dbw::TDBGrid* Grid() { return editor_->findChild<dbw::TDBGrid*>("DBGrid1"); }
  QAbstractButton* NavButton(const char* name) {
    auto* button = editor_->findChild<QAbstractButton*>(name);
    EXPECT_NE(button, nullptr) << name;
    return button;
  }

  // Typed key by key into whatever has the focus; Cyrillic characters go as
  // key events with their text (QTest cannot type them as keys).
  static void TypeText(const char* utf8) {
    for (const QChar ch : QString::fromUtf8(utf8)) {
      QWidget* target = QApplication::focusWidget();
      ASSERT_NE(target, nullptr);
      if (ch.unicode() < 0x80) {
        QTest::keyClick(target, ch.toLatin1());
      } else {
        QTest::sendKeyEvent(QTest::Click, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
      }
    }
  }
  static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QWidget* target = QApplication::focusWidget();
    ASSERT_NE(target, nullptr);
    QTest::keyClick(target, key, modifiers);
  }

  QStringList ListedGrades() {
    QStringList items;
    for (int i = 0; i < Grades()->count(); ++i) items << Grades()->itemText(i);
    return items;
  }
  void ExpectMainWindowEmpty() {
    for (const char* name : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8",
                             "Edit9", "Edit10"})
      EXPECT_EQ(Edit(name)->text(), QString()) << name;
    EXPECT_EQ(Grades()->currentIndex(), -1);
    EXPECT_EQ(Grades()->currentText(), QString());
  }
  void FillMainWindow() {
    ChooseGrade(0);
    Type("Edit7", "57");
    Type("Edit8", "3,5");
  }

  std::unique_ptr<TForm2> editor_;
};

TEST_F(TForm2Test, IsLaidOutAsTheGradeEditor) {
  EXPECT_EQ(editor_->windowTitle(), Q("БД Марка стали"));
  EXPECT_EQ(editor_->size(), QSize(218, 165));
  EXPECT_EQ(editor_->minimumSize(), editor_->maximumSize());
  const Qt::WindowFlags flags = editor_->windowFlags();
  EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);
  EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(editor_->isVisible());
  EXPECT_EQ(editor_->pos(), QPoint(337, 214));

  const struct {
    const char* name;
    const char* parent;
    QRect geometry;
  } layout[] = {
      {"Panel1", "Form2", {0, 0, 218, 165}},
      {"Panel2", "Panel1", {5, 5, 209, 137}},
      {"DBGrid1", "Panel2", {8, 8, 193, 121}},
      {"DBNavigator1", "Panel1", {34, 144, 152, 18}},
  };
  for (const auto& control : layout) {
    auto* widget = editor_->findChild<QWidget*>(control.name);
    ASSERT_NE(widget, nullptr) << control.name;
    EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
    EXPECT_EQ(widget->parentWidget()->objectName(), control.parent) << control.name;
  }

  dbw::TDBGrid* grid = Grid();
  EXPECT_EQ(grid->DataSource(), &Form().DataSource1());
  ASSERT_EQ(grid->ColumnCount(), 2);
  EXPECT_EQ(grid->Column(0).FieldName, "MS");
  EXPECT_EQ(grid->Column(0).Title, Q("Марка ст."));
  EXPECT_EQ(grid->Column(0).TitleAlignment, Qt::AlignHCenter);
  EXPECT_EQ(grid->Column(1).FieldName, "KOEF");
  EXPECT_EQ(grid->Column(1).Title, Q("Плотность"));
  EXPECT_EQ(grid->Column(1).TitleAlignment, Qt::AlignHCenter);

  auto* navigator = editor_->findChild<dbw::TDBNavigator*>("DBNavigator1");
  EXPECT_EQ(navigator->DataSource(), &Form().DataSource1());
  EXPECT_EQ(navigator->VisibleButtons(),
            (dbw::TNavButtonSet{dbw::nbInsert, dbw::nbDelete, dbw::nbPost, dbw::nbCancel}));
  EXPECT_TRUE(navigator->Flat());
  EXPECT_FALSE(navigator->ShowHint());
  OpenEditor();
  for (const char* name : {"nbInsert", "nbDelete", "nbPost", "nbCancel"}) {
    EXPECT_TRUE(NavButton(name)->isVisible()) << name;
    EXPECT_EQ(NavButton(name)->toolTip(), QString()) << name;
  }
  for (const char* name : {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbEdit", "nbRefresh"})
    EXPECT_FALSE(NavButton(name)->isVisible()) << name;
}

// With more grades than rows, both columns still show whole beside the
// vertical scroll bar, their titles and values within them.
TEST_F(TForm2Test, BothColumnsShowWholeInTheGrid) {
  editor_.reset();
  form_.reset();
  std::vector<std::pair<std::string, double>> many;
  for (int i = 0; i < 12; ++i) many.emplace_back(Cp("12Х18Н10Т-") + std::to_string(i), 7900.0);
  WriteGrades(many);
  editor_ = std::make_unique<TForm2>(Form());
  OpenEditor();
  dbw::TDBGrid* grid = Grid();
  EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
  EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
  const QFontMetrics metrics(grid->font());
  for (int column = 0; column < 2; ++column) {
    EXPECT_GE(grid->ColumnWidth(column), metrics.horizontalAdvance(grid->Column(column).Title) + 4)
        << column;
    EXPECT_LE(grid->CellRect(0, column).right(), grid->viewport()->width()) << column;
  }
  EXPECT_GE(grid->ColumnWidth(0), metrics.horizontalAdvance(Q("12Х18Н10Т-10")) + 4);
  EXPECT_GE(grid->ColumnWidth(1), metrics.horizontalAdvance("78500") + 4);
}

TEST_F(TForm2Test, AddedAndPostedGradeIsSavedAndListedInItsPlace) {
  FillMainWindow();
  OpenEditor();
  Key(Qt::Key_Insert);
  TypeText("Ст10");
  Key(Qt::Key_Tab);
  TypeText("7856");
  QTest::mouseClick(NavButton("nbPost"), Qt::LeftButton);
  EXPECT_EQ(Form().Table1().State(), ds::dsBrowse);
  ASSERT_TRUE(CloseEditor());

  const auto in_file = GradesInFile();
  EXPECT_EQ(in_file.size(), 4u);
  EXPECT_NE(std::find(in_file.begin(), in_file.end(), std::make_pair(Cp("Ст10"), 7856.0)),
            in_file.end());
  EXPECT_EQ(ListedGrades(), (QStringList{"12X18H10T", Q("Ст10"), Q("Ст20"), Q("Ст3")}));
  ExpectMainWindowEmpty();
  EXPECT_TRUE(recorder_.Errors.empty());
}

TEST_F(TForm2Test, DensityLeftUnpostedIsUsedAtOnceAndSavedAtTheNextClose) {
  OpenEditor();
  Key(Qt::Key_Home, Qt::ControlModifier);  // Ст3, the first record
  Key(Qt::Key_Tab);
  TypeText("8000");
  EXPECT_EQ(Form().Table1().State(), ds::dsEdit);
  ASSERT_TRUE(CloseEditor());

  // Saved before the edit was posted: the file still has the old density.
  EXPECT_EQ(GradesInFile()[0], std::make_pair(Cp("Ст3"), 7850.0));
  EXPECT_EQ(Form().Table1().State(), ds::dsBrowse);

  ASSERT_EQ(Grades()->itemText(2), Q("Ст3"));
  ChooseGrade(2);
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  Type("Edit2", "1000");
  Click("SpeedButton1");
  EXPECT_EQ(Text("Edit3"), "4,706");  // 8000 kg/m3, not 7850 (4,618)
  EXPECT_EQ(Text("Edit4"), "4,706");

  OpenEditor();
  ASSERT_TRUE(CloseEditor());
  EXPECT_EQ(GradesInFile()[0], std::make_pair(Cp("Ст3"), 8000.0));
  EXPECT_TRUE(recorder_.Errors.empty());
}

TEST_F(TForm2Test, DeleteAsksFirstAndCancelKeepsTheRecord) {
  OpenEditor();
  Key(Qt::Key_Home, Qt::ControlModifier);
  recorder_.Answer = plat::mbCancel;
  QTest::mouseClick(NavButton("nbDelete"), Qt::LeftButton);
  ASSERT_EQ(recorder_.Messages, (std::vector<std::string>{"Delete record?"}));
  EXPECT_EQ(recorder_.Types[0], plat::TMsgDlgType::Confirmation);
  EXPECT_EQ(recorder_.Buttons[0], plat::TMsgDlgButtons(plat::mbOK | plat::mbCancel));
  EXPECT_EQ(GradesInTable(Form().Table1()).size(), 3u);

  // The grid's own Ctrl+Delete asks the same; OK deletes.
  Key(Qt::Key_Home, Qt::ControlModifier);
  recorder_.Answer = plat::mbOK;
  Key(Qt::Key_Delete, Qt::ControlModifier);
  EXPECT_EQ(recorder_.Messages.size(), 2u);
  EXPECT_EQ(recorder_.Messages.back(), "Delete record?");
  ASSERT_TRUE(CloseEditor());

  const std::vector<std::pair<std::string, double>> left = {{"12X18H10T", 7900.0},
                                                            {Cp("Ст20"), 7859.0}};
  EXPECT_EQ(GradesInFile(), left);
  EXPECT_EQ(ListedGrades(), (QStringList{"12X18H10T", Q("Ст20")}));
  EXPECT_TRUE(recorder_.Errors.empty());
}

// Another window saves "ms.d" with a grade of its own after this one read
// it: as a second program on the same file does.
void AnotherWindowAddsAGrade(const char* utf8_name) {
  ilvar::TIlvarTable other;
  other.SetName("Other");
  other.SetTableName("ms.d");
  other.Open();
  other.Append();
  other.FieldByName("MS")->SetAsString(Cp(utf8_name));
  other.FieldByName("KOEF")->SetAsFloat(7000.0);
  other.Post();
  other.SaveToFile("ms.d");
}

TEST_F(TForm2Test, AFileChangedOnDiskIsOverwrittenOnlyWhenTheUserSaysSo) {
  const auto add_in_editor = [&](const char* name) {
    Key(Qt::Key_Insert);
    TypeText(name);
    Key(Qt::Key_Tab);
    TypeText("7856");
    QTest::mouseClick(NavButton("nbPost"), Qt::LeftButton);
  };
  const std::pair<std::string, double> mine{Cp("Ст10"), 7856.0};
  const std::pair<std::string, double> theirs{Cp("Ст45"), 7000.0};
  const std::pair<std::string, double> a{Cp("Ст3"), 7850.0};
  const std::pair<std::string, double> b{"12X18H10T", 7900.0};
  const std::pair<std::string, double> c{Cp("Ст20"), 7859.0};
  Form();
  OpenEditor();
  add_in_editor("Ст10");
  AnotherWindowAddsAGrade("Ст45");

  // Back to editing: nothing written, the editor open with this window's
  // grade.
  recorder_.Choice = 2;
  EXPECT_FALSE(CloseEditor());
  ASSERT_EQ(recorder_.Questions.size(), 1u);
  EXPECT_EQ(plat::Cp1251ToUtf8(recorder_.Questions[0]),
            "Файл ms.d изменён другим окном или программой после того, как это окно его "
            "прочитало.\n\n«Перезаписать» сохранит данные этого окна, и изменения, сделанные в "
            "файле другими, будут потеряны.\n«Загрузить файл» покажет файл в его нынешнем виде; "
            "несохранённые изменения этого окна будут потеряны.\n«Вернуться к правке» ничего не "
            "сохранит и оставит окно открытым.");
  EXPECT_EQ(recorder_.Choices[0], (std::vector<std::string>{Cp("Перезаписать"), Cp("Загрузить файл"),
                                                            Cp("Вернуться к правке")}));
  EXPECT_TRUE(recorder_.Errors.empty());
  EXPECT_EQ(GradesInFile(), (std::vector<std::pair<std::string, double>>{a, b, c, theirs}));
  EXPECT_EQ(GradesInTable(Form().Table1()),
            (std::vector<std::pair<std::string, double>>{a, b, c, mine}));

  // Load the file: this window's grade is gone, the other's is there, and
  // the editor stays open on them.
  recorder_.Choice = 1;
  EXPECT_FALSE(CloseEditor());
  EXPECT_EQ(recorder_.Questions.size(), 2u);
  EXPECT_EQ(GradesInTable(Form().Table1()),
            (std::vector<std::pair<std::string, double>>{a, b, c, theirs}));
  EXPECT_EQ(ListedGrades(), (QStringList{"12X18H10T", Q("Ст20"), Q("Ст3"), Q("Ст45")}));
  // The grade made again closes without a question.
  Grid()->setFocus();
  Key(Qt::Key_Left);
  add_in_editor("Ст10");
  ASSERT_TRUE(CloseEditor());
  EXPECT_EQ(recorder_.Questions.size(), 2u);
  EXPECT_EQ(GradesInFile(), (std::vector<std::pair<std::string, double>>{a, b, c, theirs, mine}));

  // Opened and closed without a change, the editor reads the other's save
  // and asks nothing.
  AnotherWindowAddsAGrade("Ст50");
  OpenEditor();
  ASSERT_TRUE(CloseEditor());
  EXPECT_EQ(recorder_.Questions.size(), 2u);
  EXPECT_EQ(GradesInFile().size(), 6u);
  EXPECT_EQ(GradesInTable(Form().Table1()).size(), 6u);
  EXPECT_TRUE(ListedGrades().contains(Q("Ст50")));

  // Overwrite, when chosen, writes this window's grades over the other's.
  OpenEditor();
  QTest::mouseClick(NavButton("nbDelete"), Qt::LeftButton);
  AnotherWindowAddsAGrade("Ст60");
  recorder_.Choice = 0;
  ASSERT_TRUE(CloseEditor());
  EXPECT_EQ(recorder_.Questions.size(), 3u);
  EXPECT_EQ(GradesInFile().size(), 5u);
  EXPECT_EQ(GradesInFile(), GradesInTable(Form().Table1()));
  EXPECT_TRUE(recorder_.Errors.empty());
}

TEST_F(TForm2Test, FailedSaveKeepsTheEditorOpenAndTheRecords) {
  FillMainWindow();
  // A folder where the file was: the save cannot replace it, even as root.
  std::filesystem::remove("ms.d");
  std::filesystem::create_directory("ms.d");
  OpenEditor();
  Key(Qt::Key_Insert);
  TypeText("Ст10");
  Key(Qt::Key_Tab);
  TypeText("7856");
  QTest::mouseClick(NavButton("nbPost"), Qt::LeftButton);
  const auto before = GradesInTable(Form().Table1());

  EXPECT_FALSE(CloseEditor());
  EXPECT_TRUE(editor_->isVisible());
  ASSERT_EQ(recorder_.Errors.size(), 1u);
  EXPECT_EQ(recorder_.Errors[0], "Table1: Cannot create file \"ms.d\". Is a directory");
  EXPECT_TRUE(std::filesystem::is_directory("ms.d"));
  // LoadGrades did not run: the main window is as the user left it.
  EXPECT_EQ(ListedGrades(), (QStringList{"12X18H10T", Q("Ст20"), Q("Ст3")}));
  EXPECT_EQ(Grades()->currentIndex(), 0);
  EXPECT_EQ(Text("Edit7"), "57");
  EXPECT_EQ(GradesInTable(Form().Table1()), before);

  // The folder gone, the next close saves.
  std::filesystem::remove("ms.d");
  ASSERT_TRUE(CloseEditor());
  EXPECT_EQ(GradesInFile(), before);
  EXPECT_EQ(ListedGrades(), (QStringList{"12X18H10T", Q("Ст10"), Q("Ст20"), Q("Ст3")}));
  ExpectMainWindowEmpty();
}

// The two windows as the program makes them: hidden at start-up, shown
// modally by their commands, and wearing the colour the user chose.
class TSecondaryWindows : public FormTest {
 protected:
  TProgramFont font_;

  void SetUp() override {
    WriteDefaultGrades();
    ASSERT_TRUE(CreateWindows(windows_));
    windows_.Form1->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(windows_.Form1.get()));
  }

  QAction* Action(const char* name) { return windows_.Form1->findChild<QAction*>(name); }
  // Clicks the tool bar button of an action, as the user does.
  void ClickToolButton(const char* action) {
    for (auto* button : windows_.Form1->findChildren<QToolButton*>()) {
      if (button->defaultAction() == Action(action)) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    }
    ADD_FAILURE() << "no tool bar button for " << action;
  }
  // Runs `inside` once the modal window is up, from within its own loop.
  static void WhenModal(std::function<void()> inside) {
    QTimer::singleShot(0, [inside = std::move(inside)] { inside(); });
  }

  TVornWindows windows_;
};

// Answers the colour dialog with a colour, without a window.
class TChooseColor : public TColorChooser {
 public:
  explicit TChooseColor(QColor answer) : answer_(answer), previous_(SetColorChooser(this)) {}
  ~TChooseColor() override { SetColorChooser(previous_); }
  bool Choose(QWidget*, QColor& color) override {
    color = answer_;
    return true;
  }

 private:
  QColor answer_;
  TColorChooser* previous_;
};

TEST_F(TSecondaryWindows, AreMadeHiddenAfterTheMainWindow) {
  ASSERT_NE(windows_.Form2, nullptr);
  ASSERT_NE(windows_.Form3, nullptr);
  EXPECT_FALSE(windows_.Form2->isVisible());
  EXPECT_FALSE(windows_.Form3->isVisible());
  EXPECT_TRUE(recorder_.Errors.empty());
}

TEST_F(TSecondaryWindows, GradeCommandShowsTheEditorModallyAndItsCloseReloadsTheGrades) {
  ChooseGradeIn(*windows_.Form1, 0);
  bool was_modal = false;
  QWidget* focus = nullptr;
  WhenModal([&] {
    was_modal =
        QApplication::activeModalWidget() == windows_.Form2.get() && windows_.Form2->isVisible();
    focus = windows_.Form2->focusWidget();
    QCloseEvent close;
    QApplication::sendEvent(windows_.Form2->windowHandle(), &close);
  });
  ClickToolButton("MS");
  EXPECT_TRUE(was_modal);
  EXPECT_EQ(focus, windows_.Form2->findChild<QWidget*>("DBGrid1"));
  EXPECT_FALSE(windows_.Form2->isVisible());
  EXPECT_EQ(windows_.Form1->findChild<QComboBox*>("ComboBox1")->currentIndex(), -1);
  EXPECT_EQ(GradesInFile().size(), 3u);
}

TEST_F(TSecondaryWindows, AboutCommandShowsTheAboutWindowModallyUntilClosed) {
  bool was_modal = false;
  WhenModal([&] {
    was_modal = QApplication::activeModalWidget() == windows_.Form3.get();
    QTest::mouseClick(windows_.Form3->findChild<QToolButton*>("SpeedButton1"), Qt::LeftButton);
  });
  ClickToolButton("info");
  EXPECT_TRUE(was_modal);
  EXPECT_FALSE(windows_.Form3->isVisible());
}

TEST_F(TSecondaryWindows, ColourChosenWhileHiddenShowsInBothWindowsNextTime) {
  const QColor red(0xFF, 0, 0);
  {
    TChooseColor chooser(red);
    ClickToolButton("Color");
  }
  // At once, though the editor is hidden.
  auto* panel2 = windows_.Form2->findChild<QWidget*>("Panel2");
  EXPECT_EQ(panel2->palette().color(QPalette::Window), red);

  QColor editor_pixel, about_pixel, about_memo;
  WhenModal([&] {
    editor_pixel = windows_.Form2->grab().toImage().pixelColor(10, 10);
    QCloseEvent close;
    QApplication::sendEvent(windows_.Form2->windowHandle(), &close);
  });
  ClickToolButton("MS");
  EXPECT_EQ(editor_pixel, red);
  // The editor's outer panel keeps the button face.
  EXPECT_NE(windows_.Form2->findChild<QWidget*>("Panel1")->palette().color(QPalette::Window), red);

  WhenModal([&] {
    const QImage shot = windows_.Form3->grab().toImage();
    about_pixel = shot.pixelColor(150, 230);
    about_memo = windows_.Form3->findChild<QTextEdit*>("Memo1")->palette().color(QPalette::Base);
    windows_.Form3->close();
  });
  ClickToolButton("info");
  EXPECT_EQ(about_pixel, red);
  EXPECT_EQ(about_memo, red);
}

}  // namespace
}  // namespace vorn::testing
