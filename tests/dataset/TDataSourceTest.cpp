// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "tests/dataset/TestSupport.h"

namespace dstest {
namespace {

// A link on a source on a four-row dataset, all wired while the dataset is closed. Each test opens
// it when ready and clears the link's log, so that the messages it compares belong to the step
// under test.
class DataSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dataset = MakeGrades(4);
    source.SetDataSet(dataset.get());
    link.SetDataSource(&source);
  }
  // Link first, then source: both are detached before the members are destroyed, so neither is
  // left pointing at an object that is gone.
  void TearDown() override {
    link.SetDataSource(nullptr);
    source.SetDataSet(nullptr);
  }

  std::unique_ptr<TMemDataSet> dataset;
  ds::TDataSource source;
  TRecordingLink link;
};

TEST_F(DataSourceTest, LinkHearsEveryStepOfAnEdit) {
  dataset->Open();
  link.heard.clear();
  // "check" comes before the state changes, so a link can still finish pending work; "editing" and
  // "record" follow once the dataset is in the edit state.
  dataset->Edit();
  EXPECT_EQ(link.heard, (Strings{"check", "editing", "record"}));
  link.heard.clear();
  dataset->FieldByName("KOEF")->SetAsFloat(3);
  EXPECT_EQ(link.heard, (Strings{"record KOEF"}));
  link.heard.clear();
  // "update" must come first, as it is the link's chance to write a typed value into the field.
  // Only then is the record stored and the end of editing announced.
  dataset->Post();
  EXPECT_EQ(link.heard, (Strings{"update", "check", "not editing", "changed"}));
  link.heard.clear();
  dataset->Close();
  EXPECT_EQ(link.heard, (Strings{"inactive"}));
}

TEST_F(DataSourceTest, FieldChangeMadeByTheLinkItselfIsNotEchoedBack) {
  dataset->Open();
  // The callback runs inside UpdateRecord, as a control storing its text would. Setting a field
  // normally sends "record NAME"; here it must stay silent, or the control would reload while it
  // is still writing.
  link.on_update_data = [&] { dataset->FieldByName("NAME")->SetAsString("typed"); };
  dataset->Edit();
  link.heard.clear();
  link.UpdateRecord();
  EXPECT_EQ(link.heard, (Strings{"update"}));
  EXPECT_TRUE(dataset->Modified());
}

TEST_F(DataSourceTest, AutoEditStartsEditingWhenAControlChangesAValue) {
  dataset->Open();
  // Edit returns whether the link may now change data. With AutoEdit off, or on a read-only link,
  // it returns false and leaves the dataset browsing.
  EXPECT_TRUE(link.Edit());
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  dataset->Cancel();

  source.SetAutoEdit(false);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(dataset->State(), ds::dsBrowse);

  source.SetAutoEdit(true);
  link.SetReadOnly(true);
  EXPECT_FALSE(link.Edit());
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
}

TEST_F(DataSourceTest, ReadOnlyLinkIsNotEditingWhileAnotherControlEdits) {
  dataset->Open();
  link.SetReadOnly(true);
  TRecordingLink editor;
  editor.SetDataSource(&source);
  EXPECT_TRUE(editor.Edit());
  EXPECT_FALSE(link.Editing());
  EXPECT_FALSE(link.Edit());
  // The dataset is already being edited through the other link, so lifting read-only changes this
  // link's own state at once, and it hears "editing" without any new Edit call.
  link.SetReadOnly(false);
  EXPECT_TRUE(link.Editing());
  EXPECT_EQ(link.heard.back(), "editing");
  editor.SetDataSource(nullptr);
}

TEST_F(DataSourceTest, DisabledSourceSilencesItsLinks) {
  int data_changes = 0;
  // The handler is set before Open and the count is still 0 afterwards, so neither opening nor
  // enabling the source counts as a data change; the final Next is the first.
  source.OnDataChange = [&](ds::TDataSource&, ds::TField*) { ++data_changes; };
  dataset->Open();
  source.SetEnabled(false);
  EXPECT_FALSE(link.Active());
  EXPECT_EQ(source.State(), ds::dsInactive);
  link.heard.clear();
  dataset->Next();
  EXPECT_TRUE(link.heard.empty());
  EXPECT_EQ(data_changes, 0);
  source.SetEnabled(true);
  EXPECT_EQ(link.heard, (Strings{"active"}));
  dataset->Next();
  EXPECT_EQ(data_changes, 1);
}

TEST_F(DataSourceTest, SwitchingToAnotherOpenDatasetRestartsTheLinks) {
  auto other = MakeGrades(9);
  other->Open();
  link.SetBufferCount(3);
  dataset->Open();
  dataset->Last();
  ASSERT_EQ(link.ActiveRecord(), 2);
  link.heard.clear();
  // Going straight from one open dataset to another still sends "inactive" first, so nothing of
  // the old window survives: slot 2 held R4 before, and the link restarts in slot 0.
  source.SetDataSet(other.get());
  EXPECT_EQ(link.heard, (Strings{"inactive", "active"}));
  EXPECT_EQ(link.ActiveRecord(), 0);
  EXPECT_EQ(link.Rows("ID"), (Strings{"1", "2", "3"}));
  // The second dataset is local and dies before TearDown, so the source has to let go of it here.
  source.SetDataSet(nullptr);
}

TEST_F(DataSourceTest, StateChangesReachTheSource) {
  Strings states;
  // States are compared as the text of their numbers, and both sides use the same conversion, so
  // the test does not depend on the enum's values.
  source.OnStateChange = [&](ds::TDataSource& s) { states.push_back(std::to_string(s.State())); };
  dataset->Open();
  dataset->Insert();
  dataset->Cancel();
  dataset->Close();
  EXPECT_EQ(states, (Strings{std::to_string(ds::dsBrowse), std::to_string(ds::dsInsert),
                             std::to_string(ds::dsBrowse), std::to_string(ds::dsInactive)}));
}

TEST_F(DataSourceTest, FocusRequestReachesTheLink) {
  struct FocusLink : TRecordingLink {
    ds::TField* focused = nullptr;
    void FocusControl(ds::TField* field) override { focused = field; }
  } focus;
  focus.SetDataSource(&source);
  dataset->Open();
  // The request starts at the field and travels through the dataset and the source to the link,
  // which receives the very same field object.
  dataset->FieldByName("NAME")->FocusControl();
  EXPECT_EQ(focus.focused, dataset->FieldByName("NAME"));
  focus.SetDataSource(nullptr);
}

// A dataset that follows a master through a detail link.
class TDetailDataSet : public TMemDataSet {
 public:
  TDetailDataSet() : TMemDataSet(GradeColumns()) {}
  // Gives the base class the way up from a detail to its master; null when no master is set.
  ds::TDataSource* GetDataSource() const override { return master_.DataSource(); }
  // The circle is looked for before anything changes, so a refused call keeps the previous master.
  // A null source skips the check and simply detaches.
  void SetMasterSource(ds::TDataSource* source) {
    if (source && source->IsLinkedTo(this)) DatabaseError("Circular data link");
    master_.detail = this;
    master_.SetDataSource(source);
  }
  // Detaches while the whole object still exists; afterwards master_ goes first and then the base
  // dataset.
  ~TDetailDataSet() override { master_.SetDataSource(nullptr); }

 private:
  struct MasterLink : ds::TDetailDataLink {
    ds::TDataSet* detail = nullptr;
    ds::TDataSet* GetDetailDataSet() override { return detail; }
  };
  MasterLink master_;
};

TEST(DetailLinkTest, WalkAlongMasterLinksFindsACircle) {
  TDetailDataSet a, b, c;
  a.SetName("A");
  // The sources are declared after the datasets and so are destroyed before them, which is why the
  // links are undone by hand at the end.
  ds::TDataSource source_a(&a), source_b(&b), source_c(&c);
  b.SetMasterSource(&source_a);
  c.SetMasterSource(&source_b);
  EXPECT_TRUE(source_b.IsLinkedTo(&a));
  EXPECT_TRUE(source_c.IsLinkedTo(&a));
  EXPECT_FALSE(source_a.IsLinkedTo(&c));
  EXPECT_TRUE(a.IsLinkedTo(&source_c));
  // The chain is c to b to a, so hanging a under source_c would close it. A dataset placed under
  // its own source is the shortest circle and is refused the same way.
  EXPECT_EQ(ErrorOf([&] { a.SetMasterSource(&source_c); }), "A: Circular data link");
  EXPECT_EQ(ErrorOf([&] { a.SetMasterSource(&source_a); }), "A: Circular data link");
  EXPECT_EQ(a.GetDataSource(), nullptr);
  c.SetMasterSource(nullptr);
  b.SetMasterSource(nullptr);
}

}  // namespace
}  // namespace dstest
