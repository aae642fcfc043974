// SPDX-License-Identifier: MIT
#include "app/TForm1.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <tuple>

#include "app/ProgramFont.h"
#include "app/ShowModal.h"
#include "app/SvgIcon.h"
#include "app/TEdit.h"
#include "app/THelpWindow.h"
#include "app/TQtMessages.h"
#include "calc/WeightCalculation.h"
#include "dataset/TField.h"
#include "dbwidgets/Contrast.h"
#include "dbwidgets/Guard.h"
#include "dbwidgets/QtText.h"
#include "platform/CodePage.h"
#include "platform/IniFile.h"
#include "platform/LocaleText.h"
#include "platform/Messages.h"

namespace vorn {

namespace {

// The window's outer size is 225 by 416; without a frame of 3 pixels on each
// side and a caption of 19, its client area is this.
constexpr int kClientWidth = 219;
// 416 less the caption's 19 and two frame edges of 3 gives 391. The three bars below take 20 + 29
// + 19 = 68 of it, which leaves the panel 323; its lowest control ends at 288 + 22 = 310.
constexpr int kClientHeight = 391;
constexpr int kMenuBarHeight = 20;
constexpr int kToolBarHeight = 29;
constexpr int kToolButtonWidth = 25;
constexpr int kStatusBarHeight = 19;

// Plain texts rather than strings, so that the program makes and destroys
// nothing for them as it starts and ends.
constexpr char kSectionUses[] = "USES";
constexpr char kSectionColor[] = "COLOR";
// FormCreate reads and FormClose writes through these same constants, so a changed name loses the
// value that users have saved under the old one.
constexpr char kKeyGivenUnit[] = "Ed1";
constexpr char kKeyTotalUnit[] = "Ed2";
constexpr char kKeyColor[] = "Fon";

// For the literals in this source, which are UTF-8. Texts that come from the table, the sheet or
// the settings are Windows-1251 bytes and go through dbw::ToQt instead.
QString Utf8(const char* text) { return QString::fromUtf8(text); }

// A unit read from the settings: "кг." or, for anything else, the default
// "тн.", so the calculation never meets a third unit.
std::string KnownUnit(const std::string& unit) {
  return IsKilograms(unit) ? std::string(kKilograms) : std::string(kTonnes);
}

// The way back from a control's text to the bytes that the calculation, the key filters and the
// settings work on. KeepCp1251 goes over the text before FromQt converts it.
std::string Cp1251(const QString& text) {
  std::string bytes;
  dbw::FromQt(dbw::KeepCp1251(text), bytes);
  return bytes;
}

}  // namespace

// Trailing slashes are dropped before the name is added: "/home/u/cfg//" gives
// "/home/u/cfg/vorn/vorn.ini". The loop stops at one character, so a bare "/" is not emptied.
std::string SettingsFileName() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dir;
  // A relative value counts as unset, as the XDG base directory rules ask; otherwise the settings
  // would move with the current directory.
  if (config != nullptr && config[0] == '/') {
    dir = config;
  } else {
    const char* home = std::getenv("HOME");
    // With no HOME either, the path starts at the root: "/.config".
    dir = std::string(home != nullptr ? home : "") + "/.config";
  }
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir + "/vorn/vorn.ini";
}

TForm1::TForm1(QWidget* parent) : QMainWindow(parent) {
  setObjectName("Form1");
  setWindowTitle(Utf8(kAppTitleUtf8));
  setWindowIcon(SvgIcon(":/vorn/vorn.svg"));
  // CustomizeWindowHint turns off the default title bar buttons, so the ones wanted are named
  // here. Maximize is left out because the window has a fixed size.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(ProgramFont());
  // Without this a right click could bring up QMainWindow's own menu, which lets the user hide the
  // tool bar.
  setContextMenuPolicy(Qt::NoContextMenu);
  CreateMenusAndTools();
  CreateControls();
  // FitToStyle measures the bars and edits that the two calls above make, so it cannot run
  // earlier. What it returns is added to the height, and the panel loses nothing to taller bars.
  setFixedSize(kClientWidth, kClientHeight + FitToStyle());

  // The table opens as the window loads; a table that cannot open stops the
  // window being made.
  table1_.SetName("Table1");
  table1_.SetTableName("ms.d");
  table1_.SetLoadMode(ilvar::lmFile);
  data_source1_.SetDataSet(&table1_);
  table1_.Open();

  // Goes last: it writes the settings into controls that must exist, and LoadGrades walks a table
  // that must be open.
  FormCreate();
}

// This body runs while both members are still whole. After it they are destroyed in reverse order
// of declaration, data_source1_ before table1_.
TForm1::~TForm1() {
  // The grade list's links go before the table does.
  data_source1_.SetDataSet(nullptr);
}

// ---- Layout

void TForm1::CreateMenusAndTools() {
  Exit = new QAction(SvgIcon(":/vorn/tools/exit.svg"), Utf8("&Выход"), this);
  Exit->setObjectName("Exit");
  MS = new QAction(SvgIcon(":/vorn/tools/grades.svg"), Utf8("&Марка стали"), this);
  MS->setObjectName("MS");
  Color = new QAction(SvgIcon(":/vorn/tools/color.svg"), Utf8("&Цвет"), this);
  Color->setObjectName("Color");
  Help = new QAction(SvgIcon(":/vorn/tools/help.svg"), Utf8("&Помощь"), this);
  Help->setObjectName("Help");
  info = new QAction(SvgIcon(":/vorn/tools/info.svg"), Utf8("&О программе"), this);
  info->setObjectName("info");
  // One QAction serves the menu, the tool bar and any shortcut, so a handler is connected once
  // here however the command is given.
  const std::pair<QAction*, void (TForm1::*)()> commands[] = {
      {Exit, &TForm1::ExitExecute}, {MS, &TForm1::MSExecute},     {Color, &TForm1::ColorExecute},
      {Help, &TForm1::HelpExecute}, {info, &TForm1::infoExecute},
  };
  for (const auto& [action, handler] : commands) {
    // Guarded stands between the handler and Qt's event loop, which exceptions must not pass
    // through. The init-capture copies the handler because a C++17 lambda cannot capture a
    // structured binding by name, and the array is gone when the command runs.
    connect(action, &QAction::triggered, this,
            [this, handler = handler] { dbw::Guarded([this, handler] { (this->*handler)(); }); });
  }
  // The menus' letters (underlined where the desktop shows them) and these
  // keys are window commands: no field ever sees them as characters.
  Help->setShortcut(QKeySequence(Qt::Key_F1));

  QMenuBar* menu = menuBar();
  menu->setObjectName("MainMenu1");
  menu->setFixedHeight(kMenuBarHeight);
  menu->addMenu(Utf8("&Файл"))->addAction(Exit);
  menu->addMenu(Utf8("&БД"))->addAction(MS);
  menu->addMenu(Utf8("&Настройки"))->addAction(Color);
  QMenu* help_menu = menu->addMenu(Utf8("&Помощь"));
  help_menu->addAction(Help);
  help_menu->addAction(info);
  // F10 opens the first menu, as on other desktops.
  auto* open_menu = new QAction(this);
  open_menu->setObjectName("OpenMenu");
  open_menu->setShortcut(QKeySequence(Qt::Key_F10));
  connect(open_menu, &QAction::triggered, menu,
          [menu] { menu->setActiveAction(menu->actions().first()); });
  // The action sits in no menu or tool bar; being added to the window is what makes its shortcut
  // work.
  addAction(open_menu);

  ToolBar1 = new QToolBar(this);
  ToolBar1->setObjectName("ToolBar1");
  ToolBar1->setMovable(false);
  ToolBar1->setFloatable(false);
  // PreventContextMenu makes the bar swallow the right click, where NoContextMenu would hand it on
  // to the window.
  ToolBar1->setContextMenuPolicy(Qt::PreventContextMenu);
  ToolBar1->setFixedHeight(kToolBarHeight);
  ToolBar1->setIconSize(QSize(16, 16));
  ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
  ToolBar1->addAction(Exit);
  ToolBar1->addSeparator();
  ToolBar1->addAction(MS);
  ToolBar1->addSeparator();
  ToolBar1->addAction(Color);
  ToolBar1->addSeparator();
  ToolBar1->addAction(Help);
  ToolBar1->addAction(info);
  for (QAction* action : {Exit, MS, Color, Help, info}) {
    // widgetForAction finds a button only once the action has been added to the bar, so this loop
    // must follow the addAction calls. The names come out as "ToolButtonExit", "ToolButtonMS" and
    // so on.
    QWidget* button = ToolBar1->widgetForAction(action);
    button->setFixedWidth(kToolButtonWidth);
    button->setObjectName(QString("ToolButton") + action->objectName());
  }
  addToolBar(Qt::TopToolBarArea, ToolBar1);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(kStatusBarHeight);
  StatusBar1->setSizeGripEnabled(false);
  setStatusBar(StatusBar1);
  // The status bar never shows any text, the menus' hints included.
  connect(StatusBar1, &QStatusBar::messageChanged, StatusBar1, [this](const QString& text) {
    // clearMessage emits messageChanged again, this time with an empty text; the test ends the
    // recursion there.
    if (!text.isEmpty()) StatusBar1->clearMessage();
  });
}

TEdit* TForm1::CreateEdit(QWidget* parent, const char* name, QRect geometry, int max_length) {
  auto* edit = new TEdit(parent);
  edit->setObjectName(name);
  edit->setGeometry(geometry);
  // Goes through TEdit's limit and not QLineEdit's setMaxLength, so a longer text written by the
  // program stays whole. The callers pass 0, no limit, for the four results and Edit10.
  edit->SetMaxLength(max_length);
  return edit;
}

QLabel* TForm1::CreateLabel(QWidget* parent, const char* name, QRect geometry,
                            const char* caption) {
  auto* label = new QLabel(Utf8(caption), parent);
  label->setObjectName(name);
  label->setGeometry(geometry);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  GiveCaptionRoom(label);
  return label;
}

QToolButton* TForm1::CreateSpeedButton(QWidget* parent, const char* name, QRect geometry,
                                       const QString& caption) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setGeometry(geometry);
  button->setText(caption);
  button->setAutoRaise(true);
  // A click leaves the keyboard focus in the field the user was filling in.
  button->setFocusPolicy(Qt::NoFocus);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  return button;
}

void TForm1::CreateControls() {
  // Made without a parent, since setCentralWidget below hands it to the window, which then deletes
  // it.
  Panel4 = new QFrame;
  Panel4->setObjectName("Panel4");
  Panel4->setFrameStyle(QFrame::Panel | QFrame::Raised);
  // A plain child widget shows its parent's background; this makes the panel paint the Window
  // colour that ApplyColors gives it.
  Panel4->setAutoFillBackground(true);
  setCentralWidget(Panel4);

  CreateLabel(Panel4, "Label1", {8, 16, 65, 13}, "Марка стали");
  ComboBox1 = new QComboBox(Panel4);
  ComboBox1->setObjectName("ComboBox1");
  ComboBox1->setGeometry(80, 8, 129, 21);
  ComboBox1->setEditable(false);
  ComboBox1->setInsertPolicy(QComboBox::NoInsert);
  CreateLabel(Panel4, "Label2", {12, 41, 39, 13}, "Размер");
  Edit7 = CreateEdit(Panel4, "Edit7", {56, 36, 33, 19}, 5);
  CreateLabel(Panel4, "Label3", {90, 40, 5, 13}, "х");
  Edit8 = CreateEdit(Panel4, "Edit8", {97, 36, 32, 19}, 4);
  CreateLabel(Panel4, "Label4", {131, 41, 5, 13}, "х");
  Edit9 = CreateEdit(Panel4, "Edit9", {138, 36, 49, 19}, 5);
  CreateLabel(Panel4, "Label5", {192, 41, 19, 13}, "мм.");

  GroupBox1 = new QGroupBox(Utf8("Дополнительно"), Panel4);
  GroupBox1->setObjectName("GroupBox1");
  // Controls inside a group box are placed relative to it: Edit1 at (80, 16) stands at (88, 73) on
  // the panel.
  GroupBox1->setGeometry(8, 57, 201, 89);
  CreateLabel(GroupBox1, "Label6", {20, 21, 56, 13}, "Общий вес");
  Edit1 = CreateEdit(GroupBox1, "Edit1", {80, 16, 89, 19}, 10);
  // The caption is the unit itself: ReadSheet takes it as GivenWeightUnit. The text given here
  // lasts until FormCreate puts the saved unit in its place.
  SpeedButton3 = CreateSpeedButton(GroupBox1, "SpeedButton3", {172, 16, 23, 22},
                                   dbw::ToQt(std::string(kKilograms)));
  CreateLabel(GroupBox1, "Label8", {8, 45, 68, 13}, "Общая длина");
  Edit2 = CreateEdit(GroupBox1, "Edit2", {80, 40, 89, 19}, 10);
  CreateLabel(GroupBox1, "Label9", {176, 45, 11, 13}, "м.");
  CreateLabel(GroupBox1, "Label7", {16, 69, 59, 13}, "Количество");
  Edit10 = CreateEdit(GroupBox1, "Edit10", {80, 64, 89, 19}, 0);
  // Whether a field is enabled is part of the sheet's state: ReadState reads it from the widget
  // and RunChangeRule writes it back. What is set here and for SpeedButton1 below is therefore the
  // state the first change rule starts from.
  Edit10->setEnabled(false);
  CreateLabel(GroupBox1, "Label13", {176, 69, 16, 13}, "шт.");

  SpeedButton1 = CreateSpeedButton(Panel4, "SpeedButton1", {8, 149, 201, 22}, Utf8("Расчитать"));
  SpeedButton1->setEnabled(false);

  GroupBox2 = new QGroupBox(Utf8("Результаты"), Panel4);
  GroupBox2->setObjectName("GroupBox2");
  GroupBox2->setGeometry(8, 171, 201, 113);
  CreateLabel(GroupBox2, "Label10", {24, 21, 51, 13}, "Вес 1 м.п.");
  Edit3 = CreateEdit(GroupBox2, "Edit3", {80, 16, 89, 19}, 0);
  CreateLabel(GroupBox2, "Label11", {176, 21, 14, 13}, "кг.");
  CreateLabel(GroupBox2, "Label12", {16, 45, 56, 13}, "Общий вес");
  Edit4 = CreateEdit(GroupBox2, "Edit4", {80, 40, 89, 19}, 0);
  SpeedButton4 = CreateSpeedButton(GroupBox2, "SpeedButton4", {172, 40, 23, 22},
                                   dbw::ToQt(std::string(kKilograms)));
  CreateLabel(GroupBox2, "Label14", {8, 69, 68, 13}, "Общая длина");
  Edit5 = CreateEdit(GroupBox2, "Edit5", {80, 64, 89, 19}, 0);
  CreateLabel(GroupBox2, "Label15", {176, 69, 11, 13}, "м.");
  CreateLabel(GroupBox2, "Label16", {16, 93, 59, 13}, "Количество");
  Edit6 = CreateEdit(GroupBox2, "Edit6", {80, 88, 89, 19}, 0);
  CreateLabel(GroupBox2, "Label17", {176, 93, 16, 13}, "шт.");
  // Read-only stops typing and pasting by the user but not SetText, and the results can still be
  // selected and copied.
  for (TEdit* result : {Edit3, Edit4, Edit5, Edit6}) result->setReadOnly(true);

  SpeedButton2 = CreateSpeedButton(Panel4, "SpeedButton2", {9, 288, 200, 22}, Utf8("Очистить"));

  QWidget* order[] = {ComboBox1, Edit7, Edit8, Edit9, Edit1, Edit2,
                      Edit10,    Edit3, Edit4, Edit5, Edit6};
  // Eleven widgets make ten links; testing i + 1 keeps order[i + 1] inside the array.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) setTabOrder(order[i], order[i + 1]);
  ComboBox1->setFocus();

  // Wraps a handler for connect. The inner lambda holds the member pointer by value, so it
  // outlives this function.
  auto guarded = [this](void (TForm1::*handler)()) {
    return [this, handler] { dbw::Guarded([this, handler] { (this->*handler)(); }); };
  };
  // activated comes from the user's choice and not from clear or setCurrentIndex, so LoadGrades
  // can refill the list without running ComboBox1Change. Choosing the same grade again does run
  // it.
  connect(ComboBox1, &QComboBox::activated, this, guarded(&TForm1::ComboBox1Change));
  const std::pair<TEdit*, TSheetInput> inputs[] = {
      {Edit1, siGivenWeight}, {Edit2, siGivenLength}, {Edit7, siDiameter},
      {Edit8, siWall},        {Edit9, siPieceLength}, {Edit10, siGivenCount},
  };
  for (const auto& [edit, input] : inputs) {
    // textChanged comes for the program's writes as well as for typing, so a clear or SetText on
    // one of these six fields runs its rule. The result fields are not in the table: writing them
    // runs none.
    connect(edit, &QLineEdit::textChanged, this,
            [this, input = input] { dbw::Guarded([this, input] { RunChangeRule(input); }); });
  }
  connect(SpeedButton1, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton1Click));
  connect(SpeedButton2, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton2Click));
  connect(SpeedButton3, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton3Click));
  connect(SpeedButton4, &QToolButton::clicked, this, guarded(&TForm1::SpeedButton4Click));

  // The buttons take no focus: keys of their own reach them from any field.
  const std::pair<QToolButton*, Qt::Key> keys[] = {
      {SpeedButton3, kGivenUnitKey}, {SpeedButton4, kTotalUnitKey}, {SpeedButton2, kClearKey}};
  for (const auto& [button, key] : keys) {
    auto* command = new QAction(this);
    command->setObjectName(button->objectName() + "Key");
    command->setShortcut(QKeySequence(key));
    connect(command, &QAction::triggered, button, [button = button] {
      if (button->isEnabled()) button->click();
    });
    // Adding the action to the window lets its key work whichever field has the focus; an action
    // attached to no widget would never see its shortcut.
    addAction(command);
  }
  // Enter in any input field calculates, before the field's key filter
  // (which refuses it as a character) sees it.
  for (QWidget* field : std::initializer_list<QWidget*>{ComboBox1, Edit1, Edit2, Edit3, Edit4,
                                                         Edit5, Edit6, Edit7, Edit8, Edit9,
                                                         Edit10})
    field->installEventFilter(this);

  const std::pair<TEdit*, TKeyRule> filters[] = {
      {Edit1, krGivenWeight}, {Edit2, krGivenLength}, {Edit7, krNumber},
      {Edit8, krNumber},      {Edit9, krDigits},      {Edit10, krNumber},
  };
  for (const auto& [edit, rule] : filters) {
    // The edit and the rule are copied into the closure, as the table is local. The result fields
    // get no filter, so TEdit passes their keys straight to QLineEdit.
    edit->OnKeyPress = [this, edit = edit, rule = rule](char& key) { FilterKey(edit, rule, key); };
  }
}

void TForm1::NameControls() {
  // What a screen reader says for each control: the label's text with its
  // unit, the group it belongs to as its description.
  const QString given_unit = SpeedButton3->text();
  // The units are read from the button captions, so this must run again after either caption
  // changes: FormCreate and WriteSheet both call it after setting them.
  const QString total_unit = SpeedButton4->text();
  const struct {
    QWidget* Control;
    QString Name;
  } names[] = {
      {ComboBox1, Utf8("Марка стали")},
      {Edit7, Utf8("Диаметр, мм.")},
      {Edit8, Utf8("Толщина стенки, мм.")},
      {Edit9, Utf8("Длина трубы, мм.")},
      {Edit1, Utf8("Общий вес, ") + given_unit},
      {Edit2, Utf8("Общая длина, м.")},
      {Edit10, Utf8("Количество, шт.")},
      {SpeedButton3, Utf8("Единица общего веса: ") + given_unit},
      {SpeedButton1, Utf8("Расчитать")},
      {Edit3, Utf8("Вес 1 м.п., кг.")},
      {Edit4, Utf8("Общий вес, ") + total_unit},
      {SpeedButton4, Utf8("Единица общего веса результата: ") + total_unit},
      {Edit5, Utf8("Общая длина, м.")},
      {Edit6, Utf8("Количество, шт.")},
      {SpeedButton2, Utf8("Очистить")},
  };
  for (const auto& each : names) {
    each.Control->setAccessibleName(each.Name);
    // Controls placed directly on the panel have no group box as parent and get no description.
    // For Edit1 and Edit4 it is what tells them apart: with equal units both are named "Общий вес,
    // кг.", one under "Дополнительно", the other under "Результаты".
    if (auto* group = qobject_cast<QGroupBox*>(each.Control->parentWidget()))
      each.Control->setAccessibleDescription(group->title());
  }
}

int TForm1::FitToStyle() {
  // A style that needs more than the layout's heights gets them; the window
  // grows by what the bars take, so the working panel keeps its room.
  int extra = 0;
  // The tool bar needs its tallest button inside its frame (its margins may
  // give way, as they do under the default style).
  int tools = 0;
  // Separators are skipped, since their size says nothing about the room a button needs.
  for (QAction* action : ToolBar1->actions()) {
    if (QWidget* button = ToolBar1->widgetForAction(action); button && !action->isSeparator())
      tools = std::max(tools, button->sizeHint().height());
  }
  tools += 2 * style()->pixelMetric(QStyle::PM_ToolBarFrameWidth, nullptr, ToolBar1);
  const std::tuple<QWidget*, int, int> bars[] = {
      {menuBar(), kMenuBarHeight, menuBar()->sizeHint().height()},
      {ToolBar1, kToolBarHeight, tools},
      {StatusBar1, kStatusBarHeight, StatusBar1->sizeHint().height()}};
  for (const auto& [bar, height, hint] : bars) {
    // The layout's height is a minimum. A status bar hint of 23 against 19 gives 23 and adds 4 to
    // extra; a hint of 15 keeps 19 and adds nothing.
    const int needed = std::max(height, hint);
    bar->setFixedHeight(needed);
    extra += needed - height;
  }
  // An edit shows its text whole when its contents are a line of its font
  // and QLineEdit's own margin of a pixel above and below.
  for (TEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10}) {
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->rect();
    option.lineWidth = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit);
    const int contents =
        edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).height();
    // With a font 15 high and contents of 15, short_by is 15 + 2 - 15 = 2, and an edit of 19
    // becomes 21. resize keeps the top left corner, so the edit grows downwards; rows in the group
    // boxes are 24 apart, which leaves 5 pixels before one edit meets the next.
    const int short_by = edit->fontMetrics().height() + 2 - contents;
    if (short_by > 0) edit->resize(edit->width(), edit->height() + short_by);
  }
  return extra;
}

// Emits no colorChanged: ColorExecute does that for a colour the user picks. The colour read at
// the start is set inside the constructor, so other windows must ask for it with Panel4QColor.
void TForm1::SetPanel4Color(TColor color) {
  panel4_color_ = color;
  ApplyColors();
}

void TForm1::ApplyColors() {
  // The panel wears the colour setting, and its texts the colours that
  // read on it.
  dbw::SetReadableBackground(Panel4, QPalette::Window, ToQColor(panel4_color_),
                             QApplication::palette(Panel4));
  // The edit fields and the grade list keep the white window colour whatever
  // the panel's colour, with black text whatever the theme's.
  for (QWidget* field : std::initializer_list<QWidget*>{
           ComboBox1, Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9, Edit10}) {
    // Starts from the application's palette, not the field's own, so repeated calls do not build
    // on colours set by an earlier one.
    const QPalette base = QApplication::palette(field);
    dbw::SetReadableBackground(field, QPalette::Base, Qt::white, base);
    QPalette both = field->palette();
    // Many styles draw a combo box that is not editable as a button, in the Button colour and not
    // in Base.
    both.setColor(QPalette::Button, Qt::white);
    field->setPalette(both);
  }
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the numeric pad carries KeypadModifier, which must not count; with Ctrl, Shift or
    // Alt held the key is left to the field.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        modifiers == Qt::NoModifier && SpeedButton1->isEnabled()) {
      // click runs the same guarded handler as the mouse, and returning true keeps the key from
      // the field. While the button is disabled the test above fails and the key goes on to the
      // field.
      SpeedButton1->click();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  // A theme changed while the program runs: the texts follow it where they
  // read, and stay readable where they would not.
  if (event->type() == QEvent::ApplicationPaletteChange) ApplyColors();
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Centres at the first showing only, so a window the user has moved stays put when it is hidden
  // and shown again.
  if (centred_) return;
  centred_ = true;
  if (QScreen* screen = this->screen()) {
    const QRect desktop = screen->availableGeometry();
    // On a free area of 1920 by 1040 the centre is (959, 519); a window of 219 by 391 takes off
    // (109, 195) and lands at (850, 324). The frame is not counted.
    move(desktop.center() - QPoint(width() / 2, height() / 2));
  }
}

// ---- Settings

void TForm1::FormCreate() {
  // Read once: every setting comes from the one reading.
  const plat::TMemIniFile ini(SettingsFileName());
  SpeedButton3->setText(
      dbw::ToQt(KnownUnit(ini.ReadString(kSectionUses, kKeyGivenUnit, std::string(kTonnes)))));
  SpeedButton4->setText(
      dbw::ToQt(KnownUnit(ini.ReadString(kSectionUses, kKeyTotalUnit, std::string(kTonnes)))));
  SetPanel4Color(ini.ReadInteger(kSectionColor, kKeyColor, clWhite));
  // The dialog starts from the same value and default as the panel, so it opens on the colour in
  // use.
  color_dialog1_.SetColor(ini.ReadInteger(kSectionColor, kKeyColor, clWhite));
  LoadGrades();
  // Follows the two unit captions set above, which it puts into the names.
  NameControls();
}

void TForm1::FormClose() {
  const std::string file_name = SettingsFileName();
  std::error_code ignored;
  // A failure here needs no report of its own: without the directory the write below fails and
  // gives the message.
  std::filesystem::create_directories(std::filesystem::path(file_name).parent_path(), ignored);
  // Read afresh, so that what another run wrote to other keys is kept, and
  // written once with all three: the file has all of them or none.
  plat::TMemIniFile ini(file_name);
  std::string message;
  // The chain stops at the first failure, so message belongs to the step that failed, and
  // UpdateFile is reached once the three values are in.
  if (!ini.WriteString(kSectionUses, kKeyGivenUnit, Cp1251(SpeedButton3->text()), message) ||
      !ini.WriteString(kSectionUses, kKeyTotalUnit, Cp1251(SpeedButton4->text()), message) ||
      !ini.WriteInteger(kSectionColor, kKeyColor, panel4_color_, message) ||
      !ini.UpdateFile(message)) {
    plat::Messages().ShowError(message);
  }
}

void TForm1::closeEvent(QCloseEvent* event) {
  // Settings that cannot be written are reported, and the program still
  // ends: keeping the window open would not make the file writable.
  dbw::Guarded([this] { FormClose(); });
  // Null until the help command has been used once.
  if (help_window_ != nullptr) help_window_->close();
  event->accept();
  emit closed();
}

// ---- Routines

void TForm1::LoadGrades() {
  // The list is emptied before the fields, so the change rules that the clears below set off
  // already find no grade chosen. A field that is empty beforehand emits no change and runs no
  // rule.
  ComboBox1->clear();
  ComboBox1->setCurrentIndex(-1);
  for (TEdit* edit : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9}) edit->clear();

  // The list keeps its entries in the locale's order without regard to case;
  // an entry equal to others goes after them.
  std::vector<std::string> grades;
  // The walk leaves the table at its end; ComboBox1Change moves it back to a record when the user
  // picks a grade.
  table1_.First();
  while (!table1_.Eof()) {
    std::string grade = table1_.FieldByName("MS")->AsString();
    // With "Ст10" and "Ст20" in the list, "СТ10" is not less than the first but is less than the
    // second, so it goes between them.
    const auto place = std::upper_bound(
        grades.begin(), grades.end(), grade,
        [](const std::string& a, const std::string& b) { return plat::AnsiCompareText(a, b) < 0; });
    grades.insert(place, std::move(grade));
    table1_.Next();
  }
  // Each entry carries the table's own bytes as its data, so that ComboBox1Change can look the
  // record up by them and not by the displayed text converted back.
  for (const std::string& grade : grades)
    ComboBox1->addItem(dbw::ToQt(grade), QByteArray(grade.data(), static_cast<int>(grade.size())));
  // Adding the first entry to an empty combo box selects it, so the choice has to be taken away
  // again; the user must pick a grade.
  ComboBox1->setCurrentIndex(-1);
}

void TForm1::UpdateCalculateCommand() {
  TSheetState state = ReadState();
  state.CalculateEnabled = CanCalculate(state);
  SpeedButton1->setEnabled(state.CalculateEnabled);
}

void TForm1::ClearResults() {
  // These fields are connected to no change rule, so clearing them sets nothing else off.
  for (TEdit* edit : {Edit3, Edit4, Edit5, Edit6}) edit->clear();
}

// The widgets themselves hold the state; there is no second copy to keep in step. A chosen entry
// with an empty name counts as no grade.
TSheetState TForm1::ReadState() const {
  TSheetState state;
  state.Sheet = ReadSheet();
  state.HasGrade = !ComboBox1->currentText().isEmpty();
  state.GivenWeightEnabled = Edit1->isEnabled();
  state.GivenLengthEnabled = Edit2->isEnabled();
  state.GivenCountEnabled = Edit10->isEnabled();
  state.CalculateEnabled = SpeedButton1->isEnabled();
  return state;
}

void TForm1::RunChangeRule(TSheetInput changed) {
  // The rule runs the rules of what it empties itself: the fields it
  // empties here must not run them again.
  if (in_change_rule_) return;
  // textChanged is delivered at once, inside clear and SetText, so the calls to be held back
  // arrive while this flag is set.
  in_change_rule_ = true;
  // Lowers the flag on an exception too; left up, it would turn off the change rules for as long
  // as the window lives.
  struct TLeave {
    bool& flag;
    ~TLeave() { flag = false; }
  } leave{in_change_rule_};
  const TSheetState before = ReadState();
  TSheetState after = before;
  ApplyChangeRule(changed, after);
  // The unit captions are not in this table: a rule that changed a unit in the sheet would not
  // reach the window.
  const std::pair<TEdit*, std::string TWeightSheet::*> texts[] = {
      {Edit7, &TWeightSheet::Diameter},    {Edit8, &TWeightSheet::Wall},
      {Edit9, &TWeightSheet::PieceLength}, {Edit1, &TWeightSheet::GivenWeight},
      {Edit2, &TWeightSheet::GivenLength}, {Edit10, &TWeightSheet::GivenCount},
      {Edit3, &TWeightSheet::MetreWeight}, {Edit4, &TWeightSheet::TotalWeight},
      {Edit5, &TWeightSheet::TotalLength}, {Edit6, &TWeightSheet::TotalCount},
  };
  for (const auto& [edit, text] : texts) {
    // A text the rule left alone is not written again, which keeps the cursor where the user is
    // typing.
    if (after.Sheet.*text == before.Sheet.*text) continue;
    if ((after.Sheet.*text).empty())
      edit->clear();
    else
      edit->SetText(dbw::ToQt(after.Sheet.*text));
  }
  Edit1->setEnabled(after.GivenWeightEnabled);
  Edit2->setEnabled(after.GivenLengthEnabled);
  Edit10->setEnabled(after.GivenCountEnabled);
  SpeedButton1->setEnabled(after.CalculateEnabled);
}

// ---- Handlers

void TForm1::ComboBox1Change() {
  // The rule runs before the table moves. Locate then puts table1_ on the chosen grade's record,
  // the one SpeedButton1Click takes its density from.
  RunChangeRule(siGrade);
  const QByteArray grade = ComboBox1->currentData().toByteArray();
  table1_.Locate("MS", plat::TVariant(std::string(grade.constData(), grade.size())), {});
}

void TForm1::FilterKey(TEdit* edit, TKeyRule rule, char& key) {
  // The text is the field's as it stands before the key takes effect. The qualifier is needed
  // because this method's name hides the free function; a key of 0 on return refuses the
  // character.
  key = vorn::FilterKey(rule, Cp1251(edit->text()), key);
}

TWeightSheet TForm1::ReadSheet() const {
  TWeightSheet sheet;
  sheet.Diameter = Cp1251(Edit7->text());
  sheet.Wall = Cp1251(Edit8->text());
  sheet.PieceLength = Cp1251(Edit9->text());
  sheet.GivenWeight = Cp1251(Edit1->text());
  sheet.GivenWeightUnit = Cp1251(SpeedButton3->text());
  sheet.GivenLength = Cp1251(Edit2->text());
  sheet.GivenCount = Cp1251(Edit10->text());
  sheet.MetreWeight = Cp1251(Edit3->text());
  sheet.TotalWeight = Cp1251(Edit4->text());
  sheet.TotalWeightUnit = Cp1251(SpeedButton4->text());
  sheet.TotalLength = Cp1251(Edit5->text());
  sheet.TotalCount = Cp1251(Edit6->text());
  return sheet;
}

// Diameter, wall, piece length, given length and given count are not written back, so an operation
// that changes them needs a line here.
void TForm1::WriteSheet(const TWeightSheet& before, const TWeightSheet& after) {
  auto write = [](TEdit* edit, const std::string& old_text, const std::string& new_text) {
    if (new_text != old_text) edit->SetText(dbw::ToQt(new_text));
  };
  // The units go first, so the change rule that writing Edit1 sets off reads the new weight
  // together with its own unit.
  if (after.GivenWeightUnit != before.GivenWeightUnit)
    SpeedButton3->setText(dbw::ToQt(after.GivenWeightUnit));
  if (after.TotalWeightUnit != before.TotalWeightUnit)
    SpeedButton4->setText(dbw::ToQt(after.TotalWeightUnit));
  if (after.GivenWeightUnit != before.GivenWeightUnit ||
      after.TotalWeightUnit != before.TotalWeightUnit)
    NameControls();
  // Goes before the results: its change rule may write the result fields too, and their new values
  // must come after that.
  write(Edit1, before.GivenWeight, after.GivenWeight);
  write(Edit3, before.MetreWeight, after.MetreWeight);
  write(Edit4, before.TotalWeight, after.TotalWeight);
  write(Edit5, before.TotalLength, after.TotalLength);
  write(Edit6, before.TotalCount, after.TotalCount);
}

template <class F>
void TForm1::RunOnSheet(F&& operation) {
  const TWeightSheet before = ReadSheet();
  TWeightSheet sheet = before;
  try {
    operation(sheet);
  } catch (...) {
    // Compares with the texts from before the operation, so what it had finished reaches the
    // window; the rethrow then takes the error to the Guarded around the click.
    WriteSheet(before, sheet);
    throw;
  }
  WriteSheet(before, sheet);
}

void TForm1::SpeedButton1Click() {
  // Read from the table's current record, which ComboBox1Change has set to the chosen grade.
  const double density = table1_.FieldByName("KOEF")->AsFloat();
  TCalculateOutcome outcome = coDone;
  RunOnSheet([&](TWeightSheet& sheet) { outcome = Calculate(sheet, density); });
  // The fields are already written when the message appears. If Calculate throws, RunOnSheet
  // passes the exception on and this test is not reached.
  if (outcome == coSizeError)
    plat::MessageDlg(plat::Utf8ToCp1251("Неверный размер трубы."), plat::TMsgDlgType::Information,
                     plat::mbOK);
}

// Clearing reads the grades from the table again, so changes made to its records since the last
// load appear in the list.
void TForm1::SpeedButton2Click() { LoadGrades(); }

void TForm1::SpeedButton3Click() { RunOnSheet(ToggleGivenWeightUnit); }

void TForm1::SpeedButton4Click() { RunOnSheet(ToggleTotalWeightUnit); }

// ---- Commands

void TForm1::ExitExecute() { close(); }

// grade_editor_ is a QPointer, which turns null by itself if the window is destroyed elsewhere.
// The same holds for about_window_ below.
void TForm1::MSExecute() { ShowModal(grade_editor_); }

void TForm1::ColorExecute() {
  if (color_dialog1_.Execute(this)) {
    SetPanel4Color(color_dialog1_.Color());
    emit colorChanged(ToQColor(panel4_color_));
  } else {
    // After a cancel the dialog goes back to the panel's colour, so the next opening starts from
    // the colour in use.
    color_dialog1_.SetColor(panel4_color_);
  }
}

void TForm1::HelpExecute() {
  // Made at the first use and kept for later ones; as its parent, this window deletes it.
  if (help_window_ == nullptr) help_window_ = new THelpWindow(this);
  help_window_->show();
  // show does nothing for a window already open behind others, so it is also raised and given the
  // focus.
  help_window_->raise();
  help_window_->activateWindow();
}

void TForm1::infoExecute() { ShowModal(about_window_); }

}  // namespace vorn
