// SPDX-License-Identifier: MIT
#include <QAction>
#include <QFrame>
#include <QListWidget>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QTreeWidget>
#include <filesystem>

#include "app/THelpWindow.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

// Answers the colour dialog without a window: confirms with `Answer`, or
// cancels when it is invalid, and notes the colour it was shown.
class TChooserStub : public TColorChooser {
 public:
  // SetColorChooser hands back the chooser it replaces, which the destructor puts in place again.
  // The stub therefore acts for its own lifetime, and nested stubs must end in reverse order.
  TChooserStub() : previous_(SetColorChooser(this)) {}
  ~TChooserStub() override { SetColorChooser(previous_); }
  bool Choose(QWidget*, QColor& color) override {
    Shown.push_back(color);
    // A cancelled choice still changes `color`, so a caller that ignores the false result would
    // show up as a black panel.
    if (!Answer.isValid()) {
      color = Qt::black;  // what the user picked before cancelling
      return false;
    }
    color = Answer;
    return true;
  }
  // A default QColor is invalid, so a stub with no Answer set cancels.
  QColor Answer;
  std::vector<QColor> Shown;

 private:
  TColorChooser* previous_;
};

using TForm1Settings = FormTest;

QColor PanelColor(TForm1& form) {
  return form.findChild<QFrame*>("Panel4")->palette().color(QPalette::Window);
}

TEST_F(TForm1Settings, FirstRunUsesTonnesAndWhiteAndWritesThemAtClose) {
  WriteDefaultGrades();
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("тн."));
  EXPECT_EQ(Button("SpeedButton4")->text(), Q("тн."));
  EXPECT_EQ(Form().Panel4Color(), 16777215);
  EXPECT_EQ(PanelColor(Form()), QColor(Qt::white));
  // Reading the defaults must not create the file; it appears only once the window closes.
  EXPECT_FALSE(std::filesystem::exists(IniPath()));
  CloseForm();
  // The units are stored as code page 1251 bytes, F2 ED being "тн", and 16777215 is 0xFFFFFF,
  // white.
  EXPECT_EQ(ReadFileBytes(IniPath()), "[USES]\nEd1=\xF2\xED.\nEd2=\xF2\xED.\n\n[COLOR]\nFon=16777215\n");
  EXPECT_TRUE(recorder_.Errors.empty());
}

TEST_F(TForm1Settings, UnitsAndColourComeBackOnTheNextRun) {
  WriteDefaultGrades();
  TChooserStub chooser;
  chooser.Answer = QColor(0x12, 0x34, 0x56);
  Click("SpeedButton3");
  Form().findChild<QAction*>("Color")->trigger();
  CloseForm();
  // The number holds red in its lowest byte and blue in its highest, so the colour 12 34 56 is
  // written as 0x563412, in decimal.
  EXPECT_EQ(ReadFileBytes(IniPath()),
            "[USES]\nEd1=\xEA\xE3.\nEd2=\xF2\xED.\n\n[COLOR]\nFon=" + std::to_string(0x563412) + "\n");

  // CloseForm dropped the first window, so Button makes a second one here, which has only the file
  // to take its settings from.
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("кг."));
  EXPECT_EQ(Button("SpeedButton4")->text(), Q("тн."));
  EXPECT_EQ(PanelColor(Form()), QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(Form().ColorDialog1().Color(), 0x563412);
}

struct TColorCase {
  const char* Value;
  QColor Expected;
};

// With red in the lowest byte, 0xFF is red, and 16711680, which is 0xFF0000, is blue. The whole
// value must parse: "12abc" gives white, not 12.
TEST_F(TForm1Settings, ColourValueIsDecimalOrHexadecimalAndWhiteOtherwise) {
  WriteDefaultGrades();
  const TColorCase cases[] = {
      {"0xFF", QColor(255, 0, 0)},     {"0X00FF00", QColor(0, 255, 0)}, {"16711680", QColor(0, 0, 255)},
      {"abc", QColor(255, 255, 255)},  {"", QColor(255, 255, 255)},     {"12abc", QColor(255, 255, 255)},
  };
  std::filesystem::create_directories(dir_.File("vorn"));
  for (const TColorCase& each : cases) {
    WriteFileBytes(IniPath(), std::string("[COLOR]\nFon=") + each.Value + "\n");
    EXPECT_EQ(PanelColor(Form()), each.Expected) << each.Value;
    EXPECT_EQ(ToQColor(Form().ColorDialog1().Color()), each.Expected) << each.Value;
    // Form() keeps an existing window, so it is dropped here to make the next row's window read
    // the new file.
    form_.reset();
  }
}

TEST_F(TForm1Settings, UnitsOtherThanKilogramsReadAsTonnes) {
  WriteDefaultGrades();
  std::filesystem::create_directories(dir_.File("vorn"));
  // Section and key names match in any letter case, as "[uses]" and "ed1" show. The unit itself
  // must be the Cyrillic caption: the Latin "kg" reads as tonnes.
  WriteFileBytes(IniPath(), "[uses]\ned1=\xEA\xE3.\nEd2=kg\n");
  EXPECT_EQ(Button("SpeedButton3")->text(), Q("кг."));
  EXPECT_EQ(Button("SpeedButton4")->text(), Q("тн."));
}

TEST_F(TForm1Settings, SettingsThatCannotBeWrittenAreReportedAndTheWindowStillCloses) {
  WriteDefaultGrades();
  // The window has to exist before the folder's path is blocked, so that only the write at close
  // fails.
  Form();
  // A file where the settings folder should be.
  WriteFileBytes(dir_.File("vorn"), "");
  QSignalSpy closed(&Form(), &TForm1::closed);
  // CloseForm is not used because it would also destroy the window; here only the close itself is
  // under test.
  Form().close();
  EXPECT_EQ(closed.count(), 1);
  EXPECT_EQ(recorder_.Errors, (std::vector<std::string>{"Unable to write to " + IniPath()}));
}

TEST_F(TForm1Settings, ConfirmedColourRecoloursThePanelAndTellsTheOtherWindows) {
  WriteDefaultGrades();
  TChooserStub chooser;
  chooser.Answer = QColor(255, 0, 0);
  QSignalSpy changed(&Form(), &TForm1::colorChanged);
  Form().findChild<QAction*>("Color")->trigger();
  // ASSERT, because the next line indexes the list.
  ASSERT_EQ(chooser.Shown.size(), 1u);
  EXPECT_EQ(chooser.Shown[0], QColor(Qt::white));
  EXPECT_EQ(Form().Panel4Color(), 0xFF);
  EXPECT_EQ(PanelColor(Form()), QColor(255, 0, 0));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed[0][0].value<QColor>(), QColor(255, 0, 0));
  // The fields keep the white window colour.
  EXPECT_EQ(Edit("Edit7")->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_EQ(Grades()->palette().color(QPalette::Base), QColor(Qt::white));

  // Cancelled: no colour changes, and the dialog opens on the panel's
  // colour next time.
  chooser.Answer = QColor();
  // The stub sets black and then returns false. The panel, the dialog's colour and the signal
  // count must all stay as the confirmed red left them.
  Form().findChild<QAction*>("Color")->trigger();
  EXPECT_EQ(Form().Panel4Color(), 0xFF);
  EXPECT_EQ(Form().ColorDialog1().Color(), 0xFF);
  EXPECT_EQ(changed.count(), 1);
  Form().findChild<QAction*>("Color")->trigger();
  ASSERT_EQ(chooser.Shown.size(), 3u);
  // The third opening is shown red, not the black left by the cancelled second one.
  EXPECT_EQ(chooser.Shown[2], QColor(255, 0, 0));
}

TEST_F(TForm1Settings, HelpOpensItsContentsIndexAndTopics) {
  WriteDefaultGrades();
  Form().findChild<QAction*>("Help")->trigger();
  THelpWindow* help = Form().HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  const QString text = help->Browser()->toPlainText();
  EXPECT_TRUE(text.contains(Q("W = ρ·π·t·(D−t)·10⁻⁶"))) << text.left(200).toStdString();
  for (const char* words : {"ГОСТ 9941-2022", "EN 10088", "7850", "vorn.ini", "Ctrl+V"})
    EXPECT_TRUE(text.contains(Q(words))) << words;
  QStringList topics;
  for (int i = 0; i < help->Contents()->topLevelItemCount(); ++i)
    topics << help->Contents()->topLevelItem(i)->text(0);
  EXPECT_TRUE(topics.contains(Q("Формула")));
  EXPECT_TRUE(topics.contains(Q("Где хранятся настройки и данные")));
  // A lower bound, so topics can be added to the help without changing this test.
  EXPECT_GE(topics.size(), 9);

  QTest::keyClicks(help->IndexFilter(), "AISI");
  int shown = 0;
  // The filter hides entries rather than removing them, so the visible ones are counted. Just one
  // must match "AISI" for the Return below to have a single entry to open.
  for (int i = 0; i < help->Index()->count(); ++i) shown += help->Index()->item(i)->isHidden() ? 0 : 1;
  EXPECT_EQ(shown, 1);
  QTest::keyClick(help->IndexFilter(), Qt::Key_Return);
  // The fragment is the anchor within the help text that the chosen entry leads to.
  EXPECT_EQ(help->Browser()->source().fragment(), "densities");
}

}  // namespace
}  // namespace vorn::testing
