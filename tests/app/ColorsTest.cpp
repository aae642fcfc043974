// SPDX-License-Identifier: MIT
// Every text of the three windows reads on what it is drawn on, under a
// light palette, a dark palette and a dark colour setting: the colours are
// read from the windows' own pixels and their contrast computed.
#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionGroupBox>
#include <QTest>
#include <QTextEdit>
#include <filesystem>
#include <fstream>

#include "app/TForm2.h"
#include "app/TForm3.h"
#include "dbwidgets/Contrast.h"
#include "dbwidgets/TDBGrid.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

using dbw::ContrastRatio;

// Runs the window tests once per scheme and judges legibility from a grabbed image of the window,
// not from its palettes. SetUp puts the scheme in place before the test body runs, and TearDown
// gives the application its palette back. ExpectReadable maps a widget's area into the image,
// takes the most frequent colour from Background and the most distant one from Ink, and compares
// their contrast with a minimum. The last test stands apart: it sets no scheme and compares
// palettes directly.
enum TScheme { kLightPalette, kDarkPalette, kDarkColor };

// A dark palette as dark desktop themes give it.
QPalette DarkPalette() {
  QPalette dark;
  const QColor window(0x35, 0x35, 0x35);
  dark.setColor(QPalette::Window, window);
  dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
  dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
  dark.setColor(QPalette::AlternateBase, QColor(0x42, 0x42, 0x42));
  dark.setColor(QPalette::Text, QColor(0xEE, 0xEE, 0xEE));
  dark.setColor(QPalette::Button, window);
  dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
  dark.setColor(QPalette::Light, QColor(0x50, 0x50, 0x50));
  dark.setColor(QPalette::Midlight, QColor(0x45, 0x45, 0x45));
  dark.setColor(QPalette::Mid, QColor(0x2A, 0x2A, 0x2A));
  dark.setColor(QPalette::Dark, QColor(0x20, 0x20, 0x20));
  dark.setColor(QPalette::Shadow, Qt::black);
  dark.setColor(QPalette::Highlight, QColor(0x2A, 0x82, 0xDA));
  dark.setColor(QPalette::HighlightedText, Qt::white);
  // setColor without a group writes all groups of a role, so the dimmer disabled texts must be set
  // after the roles above, or they would be overwritten.
  for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    dark.setColor(QPalette::Disabled, role, QColor(0x80, 0x80, 0x80));
  return dark;
}

// The most frequent colour of an area: what the text stands on.
QColor Background(const QImage& image, const QRect& area) {
  QHash<QRgb, int> counts;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
  QRgb best = 0;
  int most = -1;
  for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
    // On a tie the colour that the hash yields first wins, and that order is not fixed, so an area
    // passed in needs a ground that clearly outnumbers the text.
    if (it.value() > most) {
      most = it.value();
      best = it.key();
    }
  }
  return QColor::fromRgb(best);
}

// The colour of an area farthest from its background: the core of the
// text's strokes, or of a picture's lines.
QColor Ink(const QImage& image, const QRect& area, const QColor& background) {
  // Starting from the background means that an area of one colour returns the background itself,
  // so a text that was not drawn fails the contrast check.
  QColor ink = background;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const QColor pixel = QColor::fromRgb(image.pixel(x, y));
      if (ContrastRatio(pixel, background) > ContrastRatio(ink, background)) ink = pixel;
    }
  }
  return ink;
}

class Colors : public FormTest, public ::testing::WithParamInterface<TScheme> {
 protected:
  void SetUp() override {
    WriteDefaultGrades();
    if (GetParam() == kDarkPalette) QApplication::setPalette(DarkPalette());
    if (GetParam() == kDarkColor) {
      // An output stream does not create missing folders, so the parent comes first. The unnamed
      // stream closes at the end of its statement, and the file is complete before the test body
      // runs.
      std::filesystem::create_directories(std::filesystem::path(IniPath()).parent_path());
      std::ofstream(IniPath()) << "[COLOR]\nFon=8388608\n";  // navy, 0x00800000
    }
  }
  // The palette belongs to the whole application, so a dark one left behind would reach the tests
  // that run afterwards, ThemeColors among them.
  void TearDown() override { QApplication::setPalette(previous_); }

  // One text of a window: the area it is drawn in, read from the window's
  // pixels, has the contrast text needs.
  void ExpectReadable(const QImage& shot, QWidget* window, QWidget* widget, QRect area,
                      double minimum = dbw::kTextContrast) {
    const QString name = widget->objectName() + " (" + widget->metaObject()->className() + ")";
    // The area comes in the widget's own coordinates, is moved to the window's and then cut to the
    // image. The result indexes pixels directly, which holds at a device pixel ratio of 1.
    area = QRect(widget->mapTo(window, area.topLeft()), area.size()).intersected(shot.rect());
    // A failed ASSERT leaves only this helper, not the calling test, and the widget is then
    // missing from checked_.
    ASSERT_FALSE(area.isEmpty()) << name.toStdString();
    const QColor background = Background(shot, area);
    const QColor ink = Ink(shot, area, background);
    EXPECT_GE(ContrastRatio(ink, background), minimum)
        << name.toStdString() << ": " << ink.name().toStdString() << " on "
        << background.name().toStdString();
    ++checked_;
  }

  int checked_ = 0;

 private:
  // Read when the fixture is built, before SetUp can replace the palette.
  const QPalette previous_ = QApplication::palette();
};

TEST_P(Colors, EveryTextOfTheMainWindowReads) {
  ChooseGrade(0);
  Type("Edit7", "57");
  Type("Edit8", "3,5");
  Type("Edit9", "6000");
  Type("Edit2", "100");
  Click("SpeedButton1");
  ASSERT_FALSE(Text("Edit6").empty());
  QApplication::processEvents();
  const QImage shot = Form().grab().toImage();
  for (QLabel* label : Form().findChildren<QLabel*>())
    ExpectReadable(shot, &Form(), label, label->rect());
  for (QGroupBox* group : Form().findChildren<QGroupBox*>()) {
    QStyleOptionGroupBox option;
    option.initFrom(group);
    option.text = group->title();
    option.subControls = QStyle::SC_GroupBoxLabel;
    // The style works out where the title goes from the text and widget state put in the option.
    // Only that strip is measured, not the fields inside the box.
    const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                       QStyle::SC_GroupBoxLabel, group);
    ExpectReadable(shot, &Form(), group, title);
  }
  for (const char* name : {"SpeedButton1", "SpeedButton2", "SpeedButton3", "SpeedButton4"}) {
    QToolButton* button = Button(name);
    ASSERT_TRUE(button->isEnabled()) << name;
    // The inset of two pixels keeps the button's frame out, whose lines could otherwise pass for
    // ink.
    ExpectReadable(shot, &Form(), button, button->rect().adjusted(2, 2, -2, -2));
  }
  for (QLineEdit* edit : Form().findChildren<QLineEdit*>()) {
    if (edit->text().isEmpty()) continue;  // the closed fields hold no text
    ExpectReadable(shot, &Form(), edit, edit->rect().adjusted(3, 3, -3, -3));
  }
  // The right side loses 20 pixels so that the drop-down arrow is not measured in place of the
  // text.
  ExpectReadable(shot, &Form(), Grades(), Grades()->rect().adjusted(3, 3, -20, -3));
  // 17 labels, 2 group titles, 4 buttons, 8 filled edits and the grade list make 32. The eight are
  // the four typed inputs and the results in Edit3 to Edit6. The total guards against loops that
  // find too few widgets and pass without measuring.
  EXPECT_EQ(checked_, 17 + 2 + 4 + 8 + 1);
}

TEST_P(Colors, EveryTextOfTheAboutWindowReads) {
  // The about window asks the main window for its panel colour, so the dark colour setting can
  // reach it too.
  TForm3 about([this] { return Form().Panel4QColor(); });
  about.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
  const QImage shot = about.grab().toImage();
  for (const char* name : {"Label1", "Label2"}) {
    auto* label = about.findChild<QLabel*>(name);
    ExpectReadable(shot, &about, label, label->rect());
  }
  for (const char* name : {"Memo1", "Memo2"}) {
    auto* memo = about.findChild<QTextEdit*>(name);
    ExpectReadable(shot, &about, memo, memo->rect());
  }
  auto* close = about.findChild<QToolButton*>("SpeedButton1");
  ExpectReadable(shot, &about, close, close->rect().adjusted(2, 2, -2, -2));
}

TEST_P(Colors, TheGradeEditorsCellsAndNavigatorPicturesAreSeen) {
  TForm2 editor(Form());
  editor.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
  auto* grid = editor.findChild<dbw::TDBGrid*>("DBGrid1");
  grid->setFocus();
  QApplication::processEvents();
  const QImage shot = editor.grab().toImage();
  for (int column = 0; column < grid->ColumnCount(); ++column) {
    ExpectReadable(shot, &editor, grid->viewport(), grid->TitleRect(column).adjusted(1, 1, -2, -2));
    // The current cell wears the theme's own selection colours.
    const QColor selection = grid->palette().color(QPalette::Highlight);
    for (int row = 0; row < 3; ++row) {
      const QRect cell = grid->CellRect(row, column).adjusted(0, 0, -1, -1);
      // The same mapping as in ExpectReadable, done here first because a selected cell has to be
      // recognised by its ground before it is measured.
      const QRect shown(grid->viewport()->mapTo(&editor, cell.topLeft()), cell.size());
      if (Background(shot, shown) == selection) continue;
      ExpectReadable(shot, &editor, grid->viewport(), cell);
    }
  }
  for (const char* name : {"nbInsert", "nbDelete"}) {
    auto* button = editor.findChild<QAbstractButton*>(name);
    ASSERT_TRUE(button->isEnabled()) << name;
    // Pictures are held to the graphics threshold instead of the default one for text.
    ExpectReadable(shot, &editor, button, button->rect().adjusted(1, 1, -1, -1),
                   dbw::kGraphicContrast);
  }
}

// Gives each run a readable suffix, as in
// Schemes/Colors.EveryTextOfTheMainWindowReads/DarkPalette, in place of an index.
std::string SchemeName(const ::testing::TestParamInfo<TScheme>& scheme) {
  switch (scheme.param) {
    case kLightPalette:
      return "LightPalette";
    case kDarkPalette:
      return "DarkPalette";
    case kDarkColor:
      return "DarkColor";
  }
  return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(Schemes, Colors,
                         ::testing::Values(kLightPalette, kDarkPalette, kDarkColor), SchemeName);

// Under the light palette the program's own colours change nothing: every
// text keeps the theme's colour.
using ThemeColors = FormTest;

TEST_F(ThemeColors, UnderTheLightPaletteTheTextsKeepTheThemesColours) {
  WriteDefaultGrades();
  const QPalette theme = QApplication::palette();
  QWidget* panel = Find("Panel4");
  for (QPalette::ColorRole role :
       {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::Button}) {
    EXPECT_EQ(panel->palette().color(QPalette::Active, role), theme.color(QPalette::Active, role));
    EXPECT_EQ(panel->palette().color(QPalette::Disabled, role),
              theme.color(QPalette::Disabled, role));
  }
  EXPECT_EQ(Edit("Edit7")->palette().color(QPalette::Text), theme.color(QPalette::Text));
  EXPECT_EQ(Grades()->palette().color(QPalette::ButtonText), theme.color(QPalette::ButtonText));
}

}  // namespace
}  // namespace vorn::testing
