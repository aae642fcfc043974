// SPDX-License-Identifier: MIT
// Qt's own texts in Russian where Qt's translation is installed, and the
// program's own texts exactly as the program gives them, translation or not.
#include <QApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QTimer>
#include <QTranslator>

#include "app/Startup.h"
#include "app/TQtMessages.h"
#include "platform/Messages.h"
#include "tests/app/FormFixture.h"

namespace vorn::testing {
namespace {

// Runs with Qt's Russian translator installed in the application and checks both sides of it:
// strings from Qt's own contexts come out in Russian, while the boxes opened through TQtMessages
// keep their English texts. The fixture installs the translator before each test and removes it
// afterwards, so other tests do not see it. Where the translation file is missing, the tests are
// skipped.
class QtTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_ru.qm"))
      GTEST_SKIP() << "qt6-translations-l10n is not installed";
    translator_ = InstallQtTranslation(*qApp);
    ASSERT_NE(translator_, nullptr);
  }
  void TearDown() override {
    if (translator_ != nullptr) {
      QApplication::removeTranslator(translator_);
      delete translator_;
    }
  }
  // Stays null when SetUp skips; TearDown runs even then and must find nothing to remove.
  QTranslator* translator_ = nullptr;
};

TEST_F(QtTranslation, QtsOwnTextsAreRussian) {
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Paste"), Q("В&ставить"));
  EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), Q("Выделить всё"));
}

TEST_F(QtTranslation, TheProgramsBoxesKeepTheirOwnTexts) {
  TQtMessages dialogs;
  QString title;
  QStringList buttons;
  // ShowMessage blocks in the box's own event loop, so the check is queued beforehand and runs
  // inside that loop. It must also close the box, or the call would not return.
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    title = box->windowTitle();
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    box->reject();
  });
  dialogs.ShowMessage(plat::TMsgDlgType::Confirmation, "Delete record?",
                      plat::mbOK | plat::mbCancel, plat::mbOK);
  EXPECT_EQ(title, "Confirm");
  EXPECT_EQ(buttons, (QStringList{"OK", "Cancel"}));

  buttons.clear();
  QTimer::singleShot(0, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    for (QAbstractButton* button : box->buttons()) buttons << button->text();
    box->buttons().first()->click();
  });
  dialogs.ShowError("Table1: Error opening file ms.d");
  EXPECT_EQ(buttons, QStringList{"OK"});
}

}  // namespace
}  // namespace vorn::testing
