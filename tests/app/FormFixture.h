// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/TForm1.h"
#include "dataset/TField.h"
#include "dbwidgets/QtText.h"
#include "engine/TIlvarTable.h"
#include "platform/CodePage.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/ScratchDir.h"

namespace vorn::testing {

inline std::string Cp(const char* utf8) { return plat::Utf8ToCp1251(utf8); }
inline QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Writes a grade table "ms.d" (MS, KOEF) in the current directory through
// the engine, records in the order given.
inline void WriteGrades(const std::vector<std::pair<std::string, double>>& grades) {
  ilvar::TIlvarTable table;
  table.SetName("Grades");
  table.FieldDefs().Add("MS", ds::ftString, 20);
  table.FieldDefs().Add("KOEF", ds::ftFloat);
  table.Open();
  for (const auto& [name, koef] : grades) {
    table.Append();
    table.FieldByName("MS")->SetAsString(name);
    table.FieldByName("KOEF")->SetAsFloat(koef);
    table.Post();
  }
  table.SaveToFile("ms.d");
  table.Close();
}

// A scratch directory that is both the current directory (for "ms.d") and
// the configuration home (for vorn/vorn.ini), a message recorder in place of
// the dialogs, and the main window, made on demand.
class FormTest : public ::testing::Test {
 protected:
  FormTest() {
    char buffer[4096];
    if (getcwd(buffer, sizeof(buffer)) != nullptr) previous_dir_ = buffer;
    EXPECT_EQ(chdir(dir_.Path().c_str()), 0);
    const char* config = getenv("XDG_CONFIG_HOME");
    if (config != nullptr) {
      previous_config_ = config;
      had_config_ = true;
    }
    setenv("XDG_CONFIG_HOME", dir_.Path().c_str(), 1);
  }
  ~FormTest() override {
    form_.reset();
    if (had_config_)
      setenv("XDG_CONFIG_HOME", previous_config_.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
    if (!previous_dir_.empty()) {
      EXPECT_EQ(chdir(previous_dir_.c_str()), 0);
    }
  }

  std::string IniPath() const { return dir_.File("vorn/vorn.ini"); }

  // The default grades of these tests: Ст3 of density 7850 among others,
  // in an order that is not the list's.
  void WriteDefaultGrades() {
    WriteGrades({{Cp("Ст3"), 7850.0}, {"12X18H10T", 7900.0}, {Cp("Ст20"), 7859.0}});
  }

  TForm1& Form() {
    if (!form_) {
      form_ = std::make_unique<TForm1>();
      form_->show();
      EXPECT_TRUE(QTest::qWaitForWindowExposed(form_.get()));
    }
    return *form_;
  }
  void CloseForm() {
    form_->close();
    form_.reset();
  }

  template <class W = QWidget>
  W* Find(const char* name) {
    W* widget = Form().findChild<W*>(name);
    EXPECT_NE(widget, nullptr) << name;
    return widget;
  }
  QLineEdit* Edit(const char* name) { return Find<QLineEdit>(name); }
  QToolButton* Button(const char* name) { return Find<QToolButton>(name); }
  QComboBox* Grades() { return Find<QComboBox>("ComboBox1"); }

  // Types Latin text into a field with real key events.
  void Type(const char* name, const char* text) {
    QLineEdit* edit = Edit(name);
    edit->setFocus();
    QTest::keyClicks(edit, text);
  }
  void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
  // Chooses the list's entry at `index` with the keyboard, as a user does.
  void ChooseGrade(int index) {
    QComboBox* list = Grades();
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Home);
    if (list->currentIndex() != 0) QTest::keyClick(list, Qt::Key_Down);
    for (int i = 0; i < index; ++i) QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), index);
  }
  std::string Text(const char* name) {
    std::string bytes;
    dbw::FromQt(Edit(name)->text(), bytes);
    return bytes;
  }

  testsupport::TScratchDir dir_;
  testsupport::TMessageRecorder recorder_;
  std::unique_ptr<TForm1> form_;

 private:
  std::string previous_dir_;
  std::string previous_config_;
  bool had_config_ = false;
};

}  // namespace vorn::testing
