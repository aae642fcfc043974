// SPDX-License-Identifier: MIT
#include "app/TForm3.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPalette>
#include <QScreen>
#include <QShowEvent>
#include <QTextEdit>
#include <QTextOption>
#include <QToolButton>
#include <utility>

#include "app/ProgramFont.h"
#include "app/ShowModal.h"
#include "app/TSvgImage.h"
#include "dbwidgets/Contrast.h"
#include "dbwidgets/Guard.h"

namespace vorn {

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// The desktop colour of the classic Windows scheme, which the program's
// name was drawn in.
constexpr QRgb kDesktopColor = qRgb(0x3A, 0x6E, 0xA5);

// A bevel drawn as a line along its top: the dark line over the light one.
QFrame* CreateBevel(QWidget* parent, const char* name, int left, int top, int width) {
  auto* bevel = new QFrame(parent);
  bevel->setObjectName(name);
  bevel->setFrameStyle(QFrame::HLine | QFrame::Sunken);
  bevel->setLineWidth(1);
  bevel->setGeometry(left, top, width, 2);
  return bevel;
}

// A read-only text without border, each line centred.
QTextEdit* CreateMemo(QWidget* parent, const char* name, QRect geometry, const QString& text) {
  auto* memo = new QTextEdit(parent);
  memo->setObjectName(name);
  memo->setGeometry(geometry);
  memo->setFrameStyle(QFrame::NoFrame);
  memo->setReadOnly(true);
  memo->setAcceptRichText(false);
  memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo->setLineWrapMode(QTextEdit::NoWrap);
  memo->document()->setDocumentMargin(0);
  memo->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
  memo->setPlainText(text);
  return memo;
}

// The program's name: bold, 19 pixels high. The bitmap face of the windows
// has neither that size nor a bold cut, so a scalable sans takes its place.
QFont TitleFont(const QFont& window_font) {
  QFont title = window_font;
  title.setBold(true);
  title.setPixelSize(19);
  const QFontInfo drawn(title);
  if (drawn.pixelSize() != 19 || !drawn.bold()) {
    title = QFont("Liberation Sans");
    title.setBold(true);
    title.setPixelSize(19);
  }
  return title;
}

// One colour of a widget's palette, in every group.
void SetBackground(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
  QPalette palette = widget->palette();
  palette.setColor(role, color);
  widget->setPalette(palette);
}

}  // namespace

TForm3::TForm3(std::function<QColor()> panel4_color, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint),
      panel4_color_(std::move(panel4_color)) {
  UseDialogRoleForModalWindows();
  setObjectName("Form3");
  // No caption text. An empty title would make the window system show the
  // program's name in its place; a blank shows nothing.
  setWindowTitle(" ");
  // The program's face whatever a desktop theme gives the application later.
  setFont(ProgramFont());
  setFixedSize(219, 258);
  setAutoFillBackground(true);

  Label1 = new QLabel(Utf8("VORN калькулятор"), this);
  Label1->setObjectName("Label1");
  Label1->setGeometry(18, 8, 182, 24);
  Label1->setFont(TitleFont(font()));
  SetBackground(Label1, QPalette::WindowText, QColor(kDesktopColor));

  Bevel1 = CreateBevel(this, "Bevel1", 8, 32, 201);

  Image1 = new TSvgImage(":/vorn/about.svg", this);
  Image1->setObjectName("Image1");
  Image1->setGeometry(4, 40, 69, 81);

  Memo2 = CreateMemo(this, "Memo2", {80, 40, 129, 81},
                     Utf8("Программа для расчета:\n"
                          "- теоретического веса\n"
                          "- общей длины\n"
                          "- общего веса\n"
                          "- количества\n"
                          "круглых труб."));

  Bevel2 = CreateBevel(this, "Bevel2", 8, 128, 201);

  Label2 = new QLabel(Utf8("Автор программы не несет никакой ответственности за действия "
                           "пользователей и последствия связанные с результатами вычислений "
                           "программы."),
                      this);
  Label2->setObjectName("Label2");
  Label2->setGeometry(0, 131, 216, 52);
  Label2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  Label2->setWordWrap(true);
  SetBackground(Label2, QPalette::WindowText, Qt::blue);

  Bevel3 = CreateBevel(this, "Bevel3", 8, 184, 201);
  Memo2->setAccessibleName(Utf8("Назначение программы"));

  Memo1 = CreateMemo(this, "Memo1", {0, 191, 217, 41}, QString());

  SpeedButton1 = new QToolButton(this);
  SpeedButton1->setObjectName("SpeedButton1");
  SpeedButton1->setText(Utf8("Закрыть"));
  SpeedButton1->setGeometry(8, 233, 203, 22);
  SpeedButton1->setAutoRaise(true);
  SpeedButton1->setFocusPolicy(Qt::NoFocus);
  Memo1->setAccessibleName(Utf8("Сведения о программе"));
  Image1->setAccessibleName(Utf8("VORN калькулятор"));
  connect(SpeedButton1, &QToolButton::clicked, this,
          [this] { dbw::Guarded([this] { SpeedButton1Click(); }); });
  // "Закрыть" takes no focus: Escape and Enter close the window as it does.
  auto* close_key = new QAction(this);
  close_key->setObjectName("CloseKey");
  close_key->setShortcuts({QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Return),
                           QKeySequence(Qt::Key_Enter)});
  connect(close_key, &QAction::triggered, SpeedButton1, &QToolButton::click);
  addAction(close_key);
}

TForm3::~TForm3() = default;

QString TForm3::DataFolderLine(const QString& folder, const QString& home) {
  QString shown = QDir::cleanPath(folder);
  const QString home_path = QDir::cleanPath(home);
  if (!home.isEmpty() && home_path != "/") {
    if (shown == home_path) {
      shown = "~";
    } else if (shown.startsWith(home_path + '/')) {
      shown = '~' + shown.mid(home_path.size());
    }
  }
  return Utf8("Данные: ") + shown;
}

void TForm3::showEvent(QShowEvent* event) {
  // Before the window appears, so it never shows in an old colour; and
  // once more on every later show, as the colour may have changed.
  if (!event->spontaneous()) {
    dbw::Guarded([this] { FormShow(); });
    // Centred on the desktop each time it opens.
    if (const QScreen* shown_on = screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(shown_on->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  QWidget::showEvent(event);
}

void TForm3::FormShow() {
  const QColor color = panel4_color_ ? panel4_color_() : QColor(Qt::white);
  // The window wears the colour setting; every text keeps its colour where
  // it reads on it, and is made readable where it would not.
  dbw::SetReadableBackground(this, QPalette::Window, color, QApplication::palette(this));
  dbw::SetReadableBackground(Memo1, QPalette::Base, color, QApplication::palette(Memo1));
  dbw::SetReadableBackground(Memo2, QPalette::Base, color, QApplication::palette(Memo2));
  SetBackground(Label1, QPalette::WindowText, dbw::ReadableOn(color, QColor(kDesktopColor)));
  SetBackground(Label2, QPalette::WindowText, dbw::ReadableOn(color, QColor(Qt::blue)));

  const QString folder_line = DataFolderLine(QDir::currentPath(), QDir::homePath());
  const QFontMetrics metrics(Memo1->font());
  Memo1->setPlainText(Utf8("Калькулятор круглых стальных труб\n") +
                      metrics.elidedText(folder_line, Qt::ElideMiddle, Memo1->width() - 4) +
                      Utf8("\nВерсия: 1.0 - 2005г."));
}

void TForm3::SpeedButton1Click() { close(); }

}  // namespace vorn
