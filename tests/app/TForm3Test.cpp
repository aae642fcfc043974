// SPDX-License-Identifier: MIT
// The About window offscreen: its layout and texts, the colour it takes each
// time it opens, and "Закрыть" clicked with the mouse.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include "app/ProgramFont.h"
#include "app/TForm3.h"

namespace {

// Each test gets a newly built form from the fixture, finds controls by object name and compares
// geometry, text, palette or pixels with literal values. The form asks a callback for its colour
// and the callback reads a fixture field, so a test sets that field before opening the window.
// Tests that measure fit, grab pixels or click first show the form and wait until it is exposed.
// The last test needs no form and calls a static function with pairs of folders.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

class TForm3Test : public ::testing::Test {
 protected:
  // The program's font, as the program sets it, for this test only.
  void SetUp() override { QApplication::setFont(vorn::ProgramFont()); }
  // The font belongs to the whole application, so without this later tests in the same process
  // would run with the program's font.
  void TearDown() override { QApplication::setFont(previous_font_); }

  // Read while the fixture is constructed, which is before SetUp replaces the font.
  const QFont previous_font_ = QApplication::font();

  QColor color_ = Qt::white;
  // The lambda reads color_ at each call, so a later change is seen. color_ is declared first and
  // so is already initialised if the form's constructor calls it.
  vorn::TForm3 form_{[this] { return color_; }};

  template <class T>
  T* Control(const char* name) {
    // Null when no descendant has both this name and type T. ASSERT cannot be used in a function
    // that returns a value, so the failure is recorded and the null goes back to the caller.
    T* control = form_.findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }
  void Open() {
    form_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form_));
  }
};

TEST_F(TForm3Test, ControlsStandWhereTheLayoutPutsThem) {
  EXPECT_EQ(form_.size(), QSize(219, 258));
  EXPECT_EQ(form_.minimumSize(), form_.maximumSize());
  EXPECT_EQ(form_.windowTitle(), " ");
  const Qt::WindowFlags flags = form_.windowFlags();
  // This hint turns off the default title bar buttons, leaving only those asked for by their own
  // flags.
  EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);

  const struct {
    const char* name;
    QRect geometry;
  } layout[] = {
      {"Label1", {18, 8, 182, 24}},        {"Bevel1", {8, 32, 201, 2}},
      {"Image1", {4, 40, 69, 81}},         {"Memo2", {80, 40, 129, 81}},
      {"Bevel2", {8, 128, 201, 2}},        {"Label2", {0, 131, 216, 52}},
      {"Bevel3", {8, 184, 201, 2}},        {"Memo1", {0, 191, 217, 41}},
      {"SpeedButton1", {8, 233, 203, 22}},
  };
  for (const auto& control : layout) {
    QWidget* widget = Control<QWidget>(control.name);
    // Stops the test here, as the geometry check below would dereference null.
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), control.geometry) << control.name;
  }
}

TEST_F(TForm3Test, ShowsItsTextsAsGiven) {
  auto* label1 = Control<QLabel>("Label1");
  EXPECT_EQ(label1->text(), Utf8("VORN калькулятор"));
  const QFontInfo title(label1->font());
  EXPECT_TRUE(title.bold());
  EXPECT_EQ(title.pixelSize(), 19);
  EXPECT_FALSE(label1->autoFillBackground());

  EXPECT_EQ(Control<QTextEdit>("Memo2")->toPlainText(),
            Utf8("Программа для расчета:\n- теоретического веса\n- общей длины\n"
                 "- общего веса\n- количества\nкруглых труб."));
  auto* label2 = Control<QLabel>("Label2");
  EXPECT_EQ(label2->text(),
            Utf8("Автор программы не несет никакой ответственности за действия пользователей и "
                 "последствия связанные с результатами вычислений программы."));
  EXPECT_TRUE(label2->wordWrap());
  EXPECT_EQ(label2->alignment(), Qt::AlignHCenter | Qt::AlignTop);
  EXPECT_EQ(label2->palette().color(QPalette::WindowText), QColor(Qt::blue));
  EXPECT_EQ(Control<QToolButton>("SpeedButton1")->text(), Utf8("Закрыть"));
  EXPECT_TRUE(Control<QToolButton>("SpeedButton1")->autoRaise());

  Open();
  const QStringList lines = Control<QTextEdit>("Memo1")->toPlainText().split('\n');
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], Utf8("Калькулятор круглых стальных труб"));
  // The folder differs between machines, so only the prefix is compared; DataFolderLine has its
  // own test below.
  EXPECT_TRUE(lines[1].startsWith(Utf8("Данные: "))) << lines[1].toStdString();
  EXPECT_EQ(lines[2], Utf8("Версия: 1.0 - 2005г."));
}

TEST_F(TForm3Test, MemosAreReadOnlyCentredAndWithoutBorder) {
  for (const char* name : {"Memo1", "Memo2"}) {
    auto* memo = Control<QTextEdit>(name);
    EXPECT_TRUE(memo->isReadOnly()) << name;
    EXPECT_EQ(memo->frameShape(), QFrame::NoFrame) << name;
    // Alignment is held per paragraph, and each line of the memo is a block of its own, so every
    // block is checked.
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
      EXPECT_EQ(block.layout()->textOption().alignment(), Qt::AlignHCenter) << name;
    }
  }
  QTest::keyClicks(Control<QTextEdit>("Memo2"), "abc");
  EXPECT_TRUE(Control<QTextEdit>("Memo2")->toPlainText().startsWith(Utf8("Программа")));
}

// Every text fits its control in the program's font, nothing cut off.
TEST_F(TForm3Test, EveryTextFitsItsControl) {
  Open();
  auto* label1 = Control<QLabel>("Label1");
  const QFontMetrics title(label1->font());
  EXPECT_LE(title.horizontalAdvance(label1->text()), label1->width());
  EXPECT_LE(title.height(), label1->height());

  auto* label2 = Control<QLabel>("Label2");
  // The label wraps, so its height depends on the width it is given.
  EXPECT_LE(label2->heightForWidth(label2->width()), label2->height());

  for (const char* name : {"Memo1", "Memo2"}) {
    auto* memo = Control<QTextEdit>(name);
    QTextDocument* document = memo->document();
    // The viewport is the part of the memo that shows text; a larger document would have to
    // scroll. idealWidth is the width the text really uses.
    EXPECT_LE(document->idealWidth(), memo->viewport()->width()) << name;
    EXPECT_LE(document->size().height(), memo->viewport()->height()) << name;
  }
  auto* button = Control<QToolButton>("SpeedButton1");
  EXPECT_LE(QFontMetrics(button->font()).horizontalAdvance(button->text()), button->width());
}

TEST_F(TForm3Test, TakesTheMainWindowsColourEachTimeItOpens) {
  // Two colours on the same form: the second pass fails if the colour is taken only once.
  for (const QColor color : {QColor(0xFF, 0, 0), QColor(0x80, 0xC0, 0x40)}) {
    color_ = color;
    Open();
    EXPECT_EQ(form_.palette().color(QPalette::Window), color);
    EXPECT_TRUE(form_.autoFillBackground());
    // A text edit fills its background with Base, not Window, so the memos need the colour
    // separately.
    EXPECT_EQ(Control<QTextEdit>("Memo1")->palette().color(QPalette::Base), color);
    EXPECT_EQ(Control<QTextEdit>("Memo2")->palette().color(QPalette::Base), color);
    // A painted pixel, not just a palette entry: the point lies in Memo1, which covers rows 191 to
    // 231, just above its last row.
    EXPECT_EQ(form_.grab().toImage().pixelColor(150, 230), color);
    form_.hide();
  }
}

TEST_F(TForm3Test, CloseButtonHidesTheWindow) {
  Open();
  QTest::mouseClick(Control<QToolButton>("SpeedButton1"), Qt::LeftButton);
  EXPECT_FALSE(form_.isVisible());
}

TEST_F(TForm3Test, HasItsOwnPicture) {
  auto* image = form_.findChild<QWidget*>("Image1");
  ASSERT_NE(image, nullptr);
  Open();
  const QImage shot = image->grab().toImage();
  int coloured = 0;
  for (int y = 0; y < shot.height(); ++y)
    for (int x = 0; x < shot.width(); ++x)
      if (shot.pixelColor(x, y) != QColor(Qt::white)) ++coloured;
  // color_ is still white here, so bare background does not count. For a 69 by 81 grab, 5589 / 4
  // gives 1397, so at least 1398 pixels must differ from white.
  EXPECT_GT(coloured, shot.width() * shot.height() / 4);
}

TEST(TForm3DataFolderLine, WritesTheHomeFolderAsTilde) {
  const struct {
    const char* folder;
    const char* home;
    const char* line;
  } cases[] = {
      {"/home/user/.local/share/vorn", "/home/user", "Данные: ~/.local/share/vorn"},
      {"/home/user", "/home/user", "Данные: ~"},
      {"/home/user2/vorn", "/home/user", "Данные: /home/user2/vorn"},
      {"/srv/vorn", "/home/user", "Данные: /srv/vorn"},
      {"/srv/vorn", "/", "Данные: /srv/vorn"},
      {"/srv/vorn", "", "Данные: /srv/vorn"},
      {"/home/user/vorn/", "/home/user/", "Данные: ~/vorn"},
  };
  // The home folder must match whole path components: "/home/user2/vorn" begins with "/home/user",
  // but "2" follows instead of a slash, so it stays in full. A home of "/" or an empty one
  // shortens nothing, and trailing slashes are dropped.
  for (const auto& c : cases) {
    EXPECT_EQ(vorn::TForm3::DataFolderLine(Utf8(c.folder), Utf8(c.home)), Utf8(c.line))
        << c.folder << " in " << c.home;
  }
}

}  // namespace
