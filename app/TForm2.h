// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QWidget>

namespace dbw {
class TDBGrid;
class TDBNavigator;
}  // namespace dbw

namespace vorn {

class TForm1;
class TPanel;

// The grade editor "БД Марка стали": a grid and a navigator over the main
// window's steel-grade table. Closing it saves the table to "ms.d" and
// rebuilds the main window's grade list; a save that fails is reported and
// keeps it open, and a file changed on disk since it was read is never
// overwritten without asking. Its inner panel wears the main window's colour.
class TForm2 : public QWidget {
  Q_OBJECT

 public:
  // Edits form1's Table1 through its DataSource1 and follows its colour
  // command; form1 must outlive the editor.
  explicit TForm2(TForm1& form1, QWidget* parent = nullptr);
  ~TForm2() override;

  // The inner panel's colour, set at once also while the editor is hidden.
  void SetPanel2Color(const QColor& color);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // Panel2 takes the colour of the main window's Panel4.
  void FormShow();
  // Saves the table to "ms.d", then reloads the main window's grades. When
  // "ms.d" changed on disk since the table read it, a window without
  // unsaved changes reads it again; one with changes asks whether to
  // overwrite the file, to load it as it now is (losing the changes) or to
  // go back to editing. Raises EAbort to keep the editor open.
  void FormClose();
  // The answer to a file changed on disk: true when the editor may close.
  bool SaveOverChangedFile();
  // The table read again from "ms.d", its unsaved changes dropped.
  void ReloadTable();

  TForm1& form1_;
  TPanel* Panel1 = nullptr;
  TPanel* Panel2 = nullptr;
  dbw::TDBGrid* DBGrid1 = nullptr;
  dbw::TDBNavigator* DBNavigator1 = nullptr;
};

}  // namespace vorn
