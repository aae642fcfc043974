// SPDX-License-Identifier: MIT
#include "app/TForm2.h"

#include <QCloseEvent>
#include <QShowEvent>

#include "app/ProgramFont.h"
#include "app/ShowModal.h"
#include "app/TForm1.h"
#include "app/TPanel.h"
#include "dbwidgets/Guard.h"
#include "dbwidgets/TDBGrid.h"
#include "dbwidgets/TDBNavigator.h"
#include "engine/TIlvarTable.h"
#include "platform/CodePage.h"
#include "platform/Errors.h"
#include "platform/Messages.h"

namespace vorn {

namespace {

QString Utf8(const char* text) { return QString::fromUtf8(text); }

// Asked when "ms.d" changed on disk since the editor's table read it and
// this window has changes of its own.
constexpr const char* kFileChangedQuestionUtf8 =
    "Файл ms.d изменён другим окном или программой после того, как это окно "
    "его прочитало.\n\n"
    "«Перезаписать» сохранит данные этого окна, и изменения, сделанные в файле "
    "другими, будут потеряны.\n"
    "«Загрузить файл» покажет файл в его нынешнем виде; несохранённые изменения "
    "этого окна будут потеряны.\n"
    "«Вернуться к правке» ничего не сохранит и оставит окно открытым.";

// Both columns side by side in the grid's width, beside its vertical scroll
// bar: a grade name of twenty characters is seldom wider than this, and a
// density needs five digits.
constexpr int kMsWidth = 88;
constexpr int kKoefWidth = 60;

}  // namespace

TForm2::TForm2(TForm1& form1, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form1_(form1) {
  UseDialogRoleForModalWindows();
  setObjectName("Form2");
  setWindowTitle(Utf8("БД Марка стали"));
  // The program's face whatever a desktop theme gives the application later.
  setFont(ProgramFont());
  setFixedSize(218, 165);
  move(337, 214);

  Panel1 = new TPanel(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(0, 0, 218, 165);

  Panel2 = new TPanel(Panel1);
  Panel2->setObjectName("Panel2");
  Panel2->setGeometry(5, 5, 209, 137);
  Panel2->SetColor(form1_.Panel4QColor());

  DBGrid1 = new dbw::TDBGrid(Panel2);
  DBGrid1->setObjectName("DBGrid1");
  DBGrid1->setGeometry(8, 8, 193, 121);
  DBGrid1->SetColumns({
      {"MS", Utf8("Марка ст."), Qt::AlignHCenter, kMsWidth},
      {"KOEF", Utf8("Плотность"), Qt::AlignHCenter, kKoefWidth},
  });
  DBGrid1->SetDataSource(&form1_.DataSource1());
  DBGrid1->setAccessibleName(Utf8("Марки стали"));

  DBNavigator1 = new dbw::TDBNavigator(Panel1);
  DBNavigator1->setObjectName("DBNavigator1");
  DBNavigator1->setGeometry(34, 144, 152, 18);
  DBNavigator1->SetVisibleButtons({dbw::nbInsert, dbw::nbDelete, dbw::nbPost, dbw::nbCancel});
  DBNavigator1->SetFlat(true);
  DBNavigator1->SetShowHint(false);
  DBNavigator1->SetDataSource(&form1_.DataSource1());
  DBNavigator1->setAccessibleName(Utf8("Записи"));

  // The colour command recolours the inner panel at once, shown or not.
  connect(&form1_, &TForm1::colorChanged, this, &TForm2::SetPanel2Color);
}

TForm2::~TForm2() = default;

void TForm2::SetPanel2Color(const QColor& color) { Panel2->SetColor(color); }

void TForm2::showEvent(QShowEvent* event) {
  if (!event->spontaneous()) dbw::Guarded([this] { FormShow(); });
  QWidget::showEvent(event);
}

void TForm2::closeEvent(QCloseEvent* event) {
  // A failed save, or a grade list that could not be rebuilt, is reported
  // and keeps the editor open, so the user can try again.
  if (dbw::Guarded([this] { FormClose(); })) {
    event->accept();
  } else {
    event->ignore();
  }
}

void TForm2::FormShow() {
  Panel2->SetColor(form1_.Panel4QColor());
  // The grid has the keyboard when the editor opens.
  DBGrid1->setFocus();
}

void TForm2::FormClose() {
  ilvar::TIlvarTable& table = form1_.Table1();
  try {
    table.SaveToFile("ms.d");
  } catch (const ilvar::EIlvarFileChanged&) {
    // Another window or program saved "ms.d" since this one read it.
    if (!SaveOverChangedFile()) throw plat::EAbort();
  }
  // The file now holds this window's changes: they are no longer unsaved.
  if (table.State() == ds::dsBrowse) table.CommitChanges();
  form1_.LoadGrades();
}

bool TForm2::SaveOverChangedFile() {
  ilvar::TIlvarTable& table = form1_.Table1();
  // Nothing of this window's is unsaved: the file as it now is is read, and
  // the editor closes on it.
  if (!table.NeedToSave() && table.State() == ds::dsBrowse) {
    ReloadTable();
    return true;
  }
  enum { kOverwrite, kLoad, kBack };
  const int choice = plat::Messages().ShowChoice(
      plat::TMsgDlgType::Confirmation, plat::Utf8ToCp1251(kFileChangedQuestionUtf8),
      {plat::Utf8ToCp1251("Перезаписать"), plat::Utf8ToCp1251("Загрузить файл"),
       plat::Utf8ToCp1251("Вернуться к правке")},
      kBack, kBack);
  switch (choice) {
    case kOverwrite:
      table.SaveToFile("ms.d", true);
      return true;
    case kLoad:
      ReloadTable();
      // The editor stays open on the grades of the file, so that the user
      // can make the lost changes again.
      return false;
    default:
      return false;
  }
}

void TForm2::ReloadTable() {
  ilvar::TIlvarTable& table = form1_.Table1();
  if (ds::IsEditMode(table.State())) table.Cancel();
  table.RevertChanges();
  table.Close();
  table.Open();
  form1_.LoadGrades();
}

}  // namespace vorn
