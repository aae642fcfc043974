// SPDX-License-Identifier: MIT
#include <QAbstractButton>

#include "dbwidgets/TDBNavigator.h"
#include "tests/dbwidgets/GridFixture.h"

namespace dbwtest {
namespace {

using NavigatorTest = GridFixture;

// The buttons enabled, in the navigator's order, as a string of their names.
std::string Enabled(const dbw::TDBNavigator& navigator) {
  std::string names;
  for (int i = 0; i < dbw::kNavButtonCount; ++i) {
    // The cast needs the enumerators to run from 0 to kNavButtonCount - 1 without gaps. Only
    // isEnabled counts here, so a hidden button would be listed too.
    const QAbstractButton* button = navigator.Button(static_cast<dbw::TNavigateBtn>(i));
    if (!button->isEnabled()) continue;
    if (!names.empty()) names += ' ';
    names += button->objectName().toStdString();
  }
  return names;
}

// One running scenario: each expectation depends on the record and state left by the steps before
// it. It starts on the first of five records, so nbFirst and nbPrior are off.
TEST_F(NavigatorTest, ButtonsFollowTheStateAndThePosition) {
  EXPECT_EQ(Enabled(*navigator), "nbNext nbLast nbInsert nbDelete nbEdit nbRefresh");
  NavButton("nbNext")->click();
  EXPECT_EQ(Enabled(*navigator),
            "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbEdit nbRefresh");
  NavButton("nbLast")->click();
  EXPECT_EQ(dataset->RecNo(), 5);
  EXPECT_EQ(Enabled(*navigator), "nbFirst nbPrior nbInsert nbDelete nbEdit nbRefresh");
  // Back on the first record by steps, not by First: the ends are still known.
  for (int i = 0; i < 4; ++i) NavButton("nbPrior")->click();
  EXPECT_EQ(dataset->RecNo(), 1);
  EXPECT_EQ(Enabled(*navigator), "nbNext nbLast nbInsert nbDelete nbEdit nbRefresh");

  // Editing trades nbEdit for nbPost and nbCancel; the moves still follow the position, which is
  // the first record.
  NavButton("nbEdit")->click();
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  // Insert and refresh post the edit first, as the moves do.
  EXPECT_EQ(Enabled(*navigator), "nbNext nbLast nbInsert nbDelete nbPost nbCancel nbRefresh");
  NavButton("nbCancel")->click();
  EXPECT_EQ(dataset->State(), ds::dsBrowse);

  // Step to record 2 first, so the new record has neighbours on both sides and all four moves are
  // on.
  NavButton("nbNext")->click();
  NavButton("nbInsert")->click();
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  EXPECT_EQ(Enabled(*navigator),
            "nbFirst nbPrior nbNext nbLast nbInsert nbDelete nbPost nbCancel nbRefresh");
  NavButton("nbCancel")->click();
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(dataset->RowCount(), 5);

  dataset->read_only = true;
  dataset->Refresh();
  EXPECT_EQ(Enabled(*navigator), "nbFirst nbPrior nbNext nbLast nbRefresh");

  dataset->Close();
  EXPECT_EQ(Enabled(*navigator), "");
}

// The second click on nbInsert posts the typed record, then opens another. The state is dsInsert
// before and after, so the row count and the stored text have to prove the post.
TEST_F(NavigatorTest, InsertWhileANewRecordIsTypedPostsItAndOpensTheNext) {
  NavButton("nbInsert")->click();
  Type("A1");
  ASSERT_TRUE(NavButton("nbInsert")->isEnabled());
  QTest::mouseClick(NavButton("nbInsert"), Qt::LeftButton);
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  EXPECT_EQ(dataset->RowCount(), 6);
  EXPECT_EQ(Stored("MS")[0], "A1");
  EXPECT_FALSE(grid->EditorMode());
  Type("A2");
  NavButton("nbPost")->click();
  // Each insert goes in before the current record: A1 took index 0, then A2 went in ahead of it
  // and pushed it to 1.
  EXPECT_EQ(Stored("MS")[0], "A2");
  EXPECT_EQ(Stored("MS")[1], "A1");
  EXPECT_TRUE(messages.Errors.empty());
}

TEST_F(NavigatorTest, EmptyDatasetOffersOnlyInsertEditAndRefresh) {
  Build({});
  EXPECT_EQ(Enabled(*navigator), "nbInsert nbEdit nbRefresh");
  NavButton("nbInsert")->click();
  EXPECT_EQ(Enabled(*navigator), "nbInsert nbDelete nbPost nbCancel nbRefresh");
  dataset->FieldByName("MS")->SetAsString("A");
  NavButton("nbPost")->click();
  EXPECT_EQ(dataset->RowCount(), 1);
  // The only record is both first and last, so the four moves stay off.
  EXPECT_EQ(Enabled(*navigator), "nbInsert nbDelete nbEdit nbRefresh");
}

TEST_F(NavigatorTest, DeleteAsksFirstAndCancelKeepsTheRecord) {
  NavButton("nbNext")->click();
  // The answer must be set before the click, since the question is asked and answered while the
  // click is handled.
  messages.Answer = plat::mbCancel;
  QTest::mouseClick(NavButton("nbDelete"), Qt::LeftButton);
  EXPECT_EQ(messages.Messages, (Strings{"Delete record?"}));
  EXPECT_EQ(messages.Types[0], plat::TMsgDlgType::Confirmation);
  EXPECT_EQ(messages.Buttons[0], plat::mbOK | plat::mbCancel);
  EXPECT_EQ(dataset->RowCount(), 5);

  messages.Answer = plat::mbOK;
  QTest::mouseClick(NavButton("nbDelete"), Qt::LeftButton);
  EXPECT_EQ(dataset->RowCount(), 4);
  // The record at index 1 is gone, so the one from index 2 has moved up.
  EXPECT_EQ(Stored("MS")[1], "\xD1\xF2\xE0\xEB\xFC 20");
}

TEST_F(NavigatorTest, PostWritesWhatTheGridsEditorHolds) {
  Press(Qt::Key_Right);
  Type("7000");
  // The typed text is still in the grid's editor here, so the post has to fetch it before the
  // dataset writes the record.
  QTest::mouseClick(NavButton("nbPost"), Qt::LeftButton);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Stored("KOEF")[0], "7000");
  EXPECT_FALSE(grid->EditorMode());

  // A value the field refuses stops the post; the grid keeps the text.
  Type("x");
  QTest::mouseClick(NavButton("nbPost"), Qt::LeftButton);
  EXPECT_EQ(messages.Errors, (Strings{"'x' is not a valid floating point value"}));
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  EXPECT_EQ(grid->InplaceEditor()->text(), QString("x"));
  QTest::mouseClick(NavButton("nbCancel"), Qt::LeftButton);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Stored("KOEF")[0], "7000");
}

TEST_F(NavigatorTest, VisibleButtonsShareTheWidthAndHintsCanBeOff) {
  navigator->SetVisibleButtons({dbw::nbInsert, dbw::nbDelete, dbw::nbPost, dbw::nbCancel});
  navigator->SetFlat(true);
  navigator->SetShowHint(false);
  int x = 0;
  for (const char* name : {"nbInsert", "nbDelete", "nbPost", "nbCancel"}) {
    QAbstractButton* button = NavButton(name);
    ASSERT_NE(button, nullptr) << name;
    EXPECT_TRUE(button->isVisible()) << name;
    EXPECT_EQ(button->geometry(), QRect(x, 0, 38, 18)) << name;
    EXPECT_TRUE(button->toolTip().isEmpty()) << name;
    // With NoFocus a click leaves the keyboard focus where it was, for example in the grid.
    EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
    x += 38;
  }
  for (const char* name : {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbEdit", "nbRefresh"})
    EXPECT_FALSE(NavButton(name)->isVisible()) << name;

  navigator->SetShowHint(true);
  EXPECT_EQ(NavButton("nbPost")->toolTip(), QString("Post edit"));
  // Widths that do not divide evenly: the first buttons take a pixel more.
  navigator->resize(154, 18);
  // 154 is 4 * 38 + 2, and the two spare pixels go to the first two buttons: 39, 39, 38, 38.
  EXPECT_EQ(NavButton("nbInsert")->width(), 39);
  EXPECT_EQ(NavButton("nbDelete")->width(), 39);
  EXPECT_EQ(NavButton("nbPost")->width(), 38);
  // QRect::right() is left + width - 1, here 116 + 38 - 1, so the last button ends on the final
  // pixel column.
  EXPECT_EQ(NavButton("nbCancel")->geometry().right(), 153);
}

TEST_F(NavigatorTest, RefreshShowsRecordsAddedBehindTheDatasetsBack) {
  NavButton("nbLast")->click();
  EXPECT_FALSE(NavButton("nbNext")->isEnabled());
  // The end is already known here, so nbNext is off. The refresh has to drop that knowledge, or
  // the button could not reach the sixth record.
  dataset->AddRow({plat::TVariant("Added"), plat::TVariant(7000.0)});
  NavButton("nbRefresh")->click();
  EXPECT_TRUE(NavButton("nbNext")->isEnabled());
  NavButton("nbNext")->click();
  EXPECT_EQ(Current("MS"), "Added");
  EXPECT_TRUE(messages.Errors.empty());
}

}  // namespace
}  // namespace dbwtest
