// SPDX-License-Identifier: MIT
// What a screen reader says for every control of the three windows.
#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QTextEdit>
#include <QToolBar>

#include "app/TForm2.h"
#include "app/TForm3.h"
#include "dbwidgets/TDBGrid.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

// Checks the accessible names of the controls in the main, grade editor and about windows against
// literal texts. Spoken asks Qt's accessibility layer for a widget's name and gives an empty
// string when there is no interface, so a missing name shows up as a failed comparison.
// ExpectEveryControlNamed then sweeps a whole window for controls with no name or a repeated one,
// which catches those the tables leave out. The last test looks at the role of the two dialogs
// themselves.
QString Spoken(QWidget* widget) {
  QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(widget);
  return iface ? iface->text(QAccessible::Name) : QString();
}

// Every control a user can reach or press says something, and no two of
// one role in one group say the same.
void ExpectEveryControlNamed(QWidget* window) {
  QStringList seen;
  for (QWidget* widget : window->findChildren<QWidget*>()) {
    const bool control = qobject_cast<QLineEdit*>(widget) || qobject_cast<QComboBox*>(widget) ||
                         qobject_cast<QAbstractButton*>(widget) ||
                         qobject_cast<dbw::TDBGrid*>(widget) || qobject_cast<QTextEdit*>(widget);
    // Qt gives its own helper widgets names that start with "qt_", such as the tool bar's
    // extension button. They are not the window's own controls, so they are passed over together
    // with the in-place editor.
    if (!control || widget->objectName() == "InplaceEditor" ||
        widget->objectName().startsWith("qt_"))
      continue;
    const QString name = Spoken(widget);
    EXPECT_FALSE(name.trimmed().isEmpty()) << widget->objectName().toStdString();
    // A reader says the role too: the grade list and the command that edits
    // the grades may share "Марка стали".
    const QString key = name + " / " + widget->accessibleDescription() + " / " +
                        QString::number(QAccessible::queryAccessibleInterface(widget)->role());
    // The group in the key lets two fields share a label: Edit1 and Edit4 both say "Общий вес,
    // тн.", but their descriptions are "Дополнительно" and "Результаты", so their keys differ.
    EXPECT_FALSE(seen.contains(key)) << key.toUtf8().toStdString();
    seen << key;
  }
}

using Accessibility = FormTest;

TEST_F(Accessibility, TheMainWindowsControlsSayTheirLabelsWithTheirUnits) {
  WriteDefaultGrades();
  const struct {
    const char* Name;
    const char* Spoken;
    const char* Group;
  } expected[] = {
      {"ComboBox1", "Марка стали", ""},
      {"Edit7", "Диаметр, мм.", ""},
      {"Edit8", "Толщина стенки, мм.", ""},
      {"Edit9", "Длина трубы, мм.", ""},
      {"Edit1", "Общий вес, тн.", "Дополнительно"},
      {"Edit2", "Общая длина, м.", "Дополнительно"},
      {"Edit10", "Количество, шт.", "Дополнительно"},
      {"SpeedButton3", "Единица общего веса: тн.", "Дополнительно"},
      {"SpeedButton1", "Расчитать", ""},
      {"Edit3", "Вес 1 м.п., кг.", "Результаты"},
      {"Edit4", "Общий вес, тн.", "Результаты"},
      {"SpeedButton4", "Единица общего веса результата: тн.", "Результаты"},
      {"Edit5", "Общая длина, м.", "Результаты"},
      {"Edit6", "Количество, шт.", "Результаты"},
      {"SpeedButton2", "Очистить", ""},
  };
  for (const auto& each : expected) {
    QWidget* widget = Find(each.Name);
    EXPECT_EQ(Spoken(widget), Q(each.Spoken)) << each.Name;
    EXPECT_EQ(widget->accessibleDescription(), Q(each.Group)) << each.Name;
  }
  // The tool bar's buttons say their commands.
  QStringList tools;
  auto* bar = Find<QToolBar>("ToolBar1");
  for (QAction* action : bar->actions())
    if (!action->isSeparator()) tools << Spoken(bar->widgetForAction(action));
  // The lists are compared in order, so a moved command fails as well as a renamed one.
  EXPECT_EQ(tools,
            (QStringList{Q("Выход"), Q("Марка стали"), Q("Цвет"), Q("Помощь"), Q("О программе")}));
  ExpectEveryControlNamed(&Form());

  // A unit changed is a name changed.
  Click("SpeedButton3");
  // One click turns the given weight's unit from тн. to кг. and renames both the field and its
  // button, while the result in Edit4 has a unit of its own and must stay in тн.
  EXPECT_EQ(Spoken(Find("Edit1")), Q("Общий вес, кг."));
  EXPECT_EQ(Spoken(Find("SpeedButton3")), Q("Единица общего веса: кг."));
  EXPECT_EQ(Spoken(Find("Edit4")), Q("Общий вес, тн."));
}

TEST_F(Accessibility, TheGradeEditorAndTheAboutWindowNameTheirControls) {
  WriteDefaultGrades();
  TForm2 editor(Form());
  EXPECT_EQ(Spoken(editor.findChild<QWidget*>("DBGrid1")), Q("Марки стали"));
  const struct {
    const char* Name;
    const char* Spoken;
  } buttons[] = {{"nbInsert", "Вставить запись"},
                 {"nbDelete", "Удалить запись"},
                 {"nbPost", "Сохранить изменения"},
                 {"nbCancel", "Отменить изменения"},
                 {"nbFirst", "Первая запись"}};
  // A button that findChild does not find is null, for which Qt returns no interface, so the
  // comparison fails under the button's name instead of crashing.
  for (const auto& each : buttons)
    EXPECT_EQ(Spoken(editor.findChild<QWidget*>(each.Name)), Q(each.Spoken)) << each.Name;
  ExpectEveryControlNamed(&editor);

  TForm3 about([] { return QColor(Qt::white); });
  EXPECT_EQ(Spoken(about.findChild<QWidget*>("SpeedButton1")), Q("Закрыть"));
  EXPECT_EQ(Spoken(about.findChild<QWidget*>("Memo2")), Q("Назначение программы"));
  ExpectEveryControlNamed(&about);
}

// Both windows are dialogs to a screen reader, the editor by its title.
TEST_F(Accessibility, TheGradeEditorAndTheAboutWindowAreDialogs) {
  WriteDefaultGrades();
  TForm2 editor(Form());
  TForm3 about([] { return QColor(Qt::white); });
  // The list's type is spelled out because the two pointers have different classes, from which no
  // common element type can be deduced.
  for (QWidget* window : std::initializer_list<QWidget*>{&editor, &about}) {
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(window);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Dialog) << window->metaObject()->className();
  }
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&editor)->text(QAccessible::Name),
            Q("БД Марка стали"));
}

}  // namespace
}  // namespace vorn::testing
