// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "platform/Errors.h"
#include "tests/dataset/TestSupport.h"

namespace dstest {
namespace {

// Runs a dataset through editing, inserting, deleting, posting and cancelling, with an in-memory
// table below it and a recording grid link above. Build opens the table behind a five-row window,
// and each test then drives the dataset and compares four views: the state, the order of events,
// the rows in the grid's window and the rows actually stored. Failures are injected through event
// handlers and hooks to show which state remains. A second fixture adds calculated and lookup
// fields, whose values must follow the record through scrolling, edits and failed opens.
class EditTest : public ::testing::Test {
 protected:
  // The grid is attached before Open, so the first fill already uses its five slots. Event and
  // hook recording start after Open, which keeps the opening itself out of the logs.
  void Build(int rows) {
    dataset = MakeGrades(rows);
    source = std::make_unique<ds::TDataSource>(dataset.get());
    grid.SetBufferCount(5);
    grid.SetDataSource(source.get());
    dataset->Open();
    RecordEvents(*dataset, events);
    dataset->log_hooks = true;
  }
  // Taken down from the top: the link lets go of the source before the source is destroyed, and
  // the source goes before the dataset it points to.
  void TearDown() override {
    grid.SetDataSource(nullptr);
    source.reset();
    dataset.reset();
  }
  ds::TField* Field(const char* name) { return dataset->FieldByName(name); }
  // Reads the active record through its field, so it includes values that are not posted yet.
  std::string Current() { return Field("NAME")->AsString(); }
  // Reads the table rows directly, past the window and the edit buffer, so it shows only what was
  // really posted.
  Strings StoredNames() {
    Strings names;
    for (int i = 0; i < dataset->RowCount(); ++i)
      names.push_back(dataset->RowValue(i, "NAME").AsString());
    return names;
  }

  // Declared before the dataset and so destroyed after it, since the recording handlers write
  // here.
  Strings events;
  std::unique_ptr<TMemDataSet> dataset;
  std::unique_ptr<ds::TDataSource> source;
  TRecordingLink grid;
};

TEST_F(EditTest, EditAndPostWriteTheRecordWithTheirEventsInOrder) {
  Build(3);
  dataset->Next();
  dataset->Edit();
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  // Edit alone does not mark the record as modified; the first field assignment does.
  EXPECT_FALSE(dataset->Modified());
  Field("NAME")->SetAsString("Steel");
  EXPECT_TRUE(dataset->Modified());
  dataset->Post();
  EXPECT_EQ(events, (Strings{"BeforeScroll", "AfterScroll", "BeforeEdit", "AfterEdit", "BeforePost",
                             "AfterPost"}));
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(StoredNames(), (Strings{"R1", "Steel", "R3"}));
  EXPECT_EQ(Current(), "Steel");
}

// Cancelling an edit stays on the same record and raises no scroll events, unlike cancelling an
// insert.
TEST_F(EditTest, CancelOfAnEditKeepsTheStoredRecord) {
  Build(3);
  dataset->Edit();
  Field("NAME")->SetAsString("Changed");
  dataset->Cancel();
  EXPECT_EQ(events, (Strings{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"}));
  EXPECT_EQ(Current(), "R1");
  EXPECT_EQ(StoredNames(), (Strings{"R1", "R2", "R3"}));
  EXPECT_FALSE(dataset->Modified());
}

TEST_F(EditTest, InsertOpensANewRowAtTheActiveSlotAndPostsItThere) {
  Build(6);
  dataset->MoveBy(2);
  // Drops the scroll events of MoveBy, so the list below holds those of Insert alone.
  events.clear();
  dataset->Insert();
  EXPECT_EQ(events,
            (Strings{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  // The new row has no record number until it is posted; afterwards it is 3, the place R3 had.
  EXPECT_EQ(dataset->RecNo(), -1);
  // The new row takes slot 2 and pushes R3 and R4 down, so R5 drops out of the five slots.
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R1", "R2", "", "R3", "R4"}));
  EXPECT_EQ(grid.ActiveRecord(), 2);
  Field("NAME")->SetAsString("New");
  events.clear();
  dataset->Post();
  EXPECT_EQ(events, (Strings{"BeforePost", "AfterPost"}));
  EXPECT_EQ(StoredNames(), (Strings{"R1", "R2", "New", "R3", "R4", "R5", "R6"}));
  EXPECT_EQ(dataset->RecNo(), 3);
  EXPECT_EQ(Current(), "New");
}

TEST_F(EditTest, CancelledInsertRestoresTheWindow) {
  Build(6);
  dataset->MoveBy(2);
  dataset->Insert();
  events.clear();
  dataset->Cancel();
  EXPECT_EQ(events, (Strings{"BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"}));
  EXPECT_EQ(dataset->RowCount(), 6);
  EXPECT_EQ(Current(), "R3");
  // R5, pushed out by the insert, has to be read back into the last slot.
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R1", "R2", "R3", "R4", "R5"}));
}

TEST_F(EditTest, AppendAddsAfterTheLastRecord) {
  Build(8);
  dataset->Append();
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  EXPECT_TRUE(dataset->Eof());
  // Append first moves the window to the end of the table and then gives up one slot to the new
  // row, leaving four of the eight records visible.
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R5", "R6", "R7", "R8", ""}));
  Field("NAME")->SetAsString("Last");
  dataset->Post();
  EXPECT_EQ(dataset->RowCount(), 9);
  EXPECT_EQ(dataset->RowValue(8, "NAME").AsString(), "Last");
  EXPECT_EQ(dataset->RecNo(), 9);
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R5", "R6", "R7", "R8", "Last"}));
}

TEST_F(EditTest, NewRecordBeforeTheLastOneIsNotAtTheEnd) {
  Build(5);
  dataset->Last();
  ASSERT_TRUE(dataset->Eof());
  // The active record is R5, so Insert places the new row before it and the end mark set by Last
  // must be cleared.
  dataset->Insert();
  // The new record stands before R5: a grid must not take it for an appended one.
  EXPECT_FALSE(dataset->Eof());
  dataset->Cancel();
  dataset->Last();
  dataset->Append();
  EXPECT_TRUE(dataset->Eof());
}

TEST_F(EditTest, WindowGrownWhileInsertingKeepsTheRecordAfterTheNewOne) {
  Build(10);
  // Makes R5 active in slot 4, the last one, so the insert leaves no room for the record that
  // follows it.
  dataset->MoveBy(4);
  dataset->Insert();
  // The new record took the last slot; R5, which it stands before, fell out.
  ASSERT_EQ(grid.Rows("NAME"), (Strings{"R1", "R2", "R3", "R4", ""}));
  // The three added slots must be filled starting with R5 itself. Reading on from after R5 would
  // leave it out of the window.
  grid.SetBufferCount(8);
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R1", "R2", "R3", "R4", "", "R5", "R6", "R7"}));
  Field("NAME")->SetAsString("New");
  dataset->Post();
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R1", "R2", "R3", "R4", "New", "R5", "R6", "R7"}));
}

TEST_F(EditTest, FailingNewRecordStepAbandonsTheInsert) {
  Build(6);
  dataset->MoveBy(2);
  // Replaces the recording handler, which is why OnNewRecord is missing from the events below. It
  // throws when the insert has already begun.
  dataset->OnNewRecord = [](ds::TDataSet&) { throw plat::EDatabaseError("Table1: no defaults"); };
  grid.heard.clear();
  events.clear();
  EXPECT_EQ(ErrorOf([&] { dataset->Insert(); }), "Table1: no defaults");
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(Current(), "R3");
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R1", "R2", "R3", "R4", "R5"}));
  EXPECT_EQ(dataset->RowCount(), 6);
  // No After events follow, because the insert never completed.
  EXPECT_EQ(events, (Strings{"BeforeInsert", "BeforeScroll"}));
  // The link hears the editing state begin and end, then a change that makes it show the restored
  // rows.
  EXPECT_EQ(grid.heard, (Strings{"check", "editing", "not editing", "changed"}));
}

// Here there is no earlier record to return to, so the dataset must come back to browsing with
// nothing in it.
TEST_F(EditTest, FailingNewRecordStepOnAnEmptyDatasetLeavesItEmpty) {
  Build(0);
  dataset->OnNewRecord = [](ds::TDataSet&) { throw plat::EDatabaseError("Table1: no defaults"); };
  EXPECT_EQ(ErrorOf([&] { dataset->Append(); }), "Table1: no defaults");
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_TRUE(dataset->IsEmpty());
}

// With no record to edit, Edit turns into an insert, and the post then adds the first row.
TEST_F(EditTest, EditOfAnEmptyDatasetInserts) {
  Build(0);
  dataset->Edit();
  EXPECT_EQ(dataset->State(), ds::dsInsert);
  Field("NAME")->SetAsString("First");
  dataset->Post();
  EXPECT_EQ(StoredNames(), (Strings{"First"}));
}

TEST_F(EditTest, DeleteRemovesTheActiveRecordAndShowsTheNext) {
  Build(6);
  dataset->Next();
  events.clear();
  dataset->Delete();
  EXPECT_EQ(events, (Strings{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
  EXPECT_EQ(StoredNames(), (Strings{"R1", "R3", "R4", "R5", "R6"}));
  EXPECT_EQ(Current(), "R3");
  dataset->Last();
  dataset->Delete();
  // R6 was the last record and has no successor, so the one before it becomes active.
  EXPECT_EQ(Current(), "R5");
}

TEST_F(EditTest, DeleteTakesTheActiveRecordWhereverTheCursorStands) {
  // After opening, the cursor stands on the last record read into the window.
  Build(8);
  dataset->First();
  // The cursor is a row index counted from zero, so 4 is R5 while R1 is active. Delete has to move
  // the cursor to the active record first, or R5 would be removed.
  ASSERT_EQ(dataset->Cursor(), 4);
  dataset->Delete();
  EXPECT_EQ(StoredNames(), (Strings{"R2", "R3", "R4", "R5", "R6", "R7", "R8"}));
}

TEST_F(EditTest, DeleteWhileInsertingCancelsAndOnAnEmptyDatasetFails) {
  Build(2);
  dataset->Insert();
  // The unposted row is discarded and both stored rows remain. The next two calls delete those,
  // and the third finds nothing left.
  dataset->Delete();
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(dataset->RowCount(), 2);
  dataset->Delete();
  dataset->Delete();
  EXPECT_EQ(ErrorOf([&] { dataset->Delete(); }),
            "Table1: Cannot perform this operation on an empty dataset");
}

TEST_F(EditTest, ReadOnlyDatasetRefusesEditInsertAndAppend) {
  Build(2);
  dataset->read_only = true;
  const char* message = "Table1: Cannot modify a read-only dataset";
  EXPECT_EQ(ErrorOf([&] { dataset->Edit(); }), message);
  EXPECT_EQ(ErrorOf([&] { dataset->Insert(); }), message);
  EXPECT_EQ(ErrorOf([&] { dataset->Append(); }), message);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  // The refusal comes before BeforeEdit or BeforeInsert, so no handler runs for an operation that
  // cannot happen.
  EXPECT_TRUE(events.empty());
}

// BeforeEdit runs before the state changes, so an exception in it needs no undoing. EAbort still
// reaches the caller.
TEST_F(EditTest, SilentAbortInBeforeEditKeepsBrowsing) {
  Build(2);
  dataset->BeforeEdit = [](ds::TDataSet&) { throw plat::EAbort(); };
  EXPECT_THROW(dataset->Edit(), plat::EAbort);
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
}

TEST_F(EditTest, CheckBrowseModePostsAModifiedRecordAndCancelsAnUntouchedOne) {
  Build(4);
  dataset->Edit();
  Field("KOEF")->SetAsFloat(9.5);
  dataset->Next();  // leaving the record finishes the edit
  EXPECT_EQ(dataset->RowValue(0, "KOEF").AsDouble(), 9.5);
  EXPECT_EQ(Current(), "R2");

  dataset->Insert();
  // Cleared after Insert, so the counts below cover only what First triggers.
  dataset->hook_log.clear();
  dataset->First();
  const Strings& log = dataset->hook_log;
  EXPECT_EQ(std::count(log.begin(), log.end(), "InternalCancel"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "InternalPost"), 0);
  EXPECT_EQ(dataset->RowCount(), 4);
}

TEST_F(EditTest, LinksWritePendingValuesBeforeThePost) {
  Build(3);
  // Stands in for an editor that holds a typed value until it is asked for it.
  grid.on_update_data = [&] { Field("NAME")->SetAsString("From editor"); };
  dataset->Edit();
  // The links must be asked before the modified mark is tested. In the other order this edit would
  // look untouched and be cancelled, losing the editor's value.
  dataset->CheckBrowseMode();  // the editor's value makes the record modified
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(dataset->RowValue(0, "NAME").AsString(), "From editor");
}

TEST_F(EditTest, PostOutsideTheEditStatesFails) {
  Build(1);
  EXPECT_EQ(ErrorOf([&] { dataset->Post(); }), "Table1: Dataset not in edit or insert mode");
}

TEST_F(EditTest, FailedPostKeepsTheEdit) {
  Build(2);
  dataset->Edit();
  Field("NAME")->SetAsString("X");
  // Fails inside the storage step, when the checks before it have passed.
  dataset->on_internal_post = [] { throw plat::EDatabaseError("Table1: disk full"); };
  EXPECT_EQ(ErrorOf([&] { dataset->Post(); }), "Table1: disk full");
  EXPECT_EQ(dataset->State(), ds::dsEdit);
  EXPECT_TRUE(dataset->Modified());
  EXPECT_EQ(Current(), "X");
  // With the fault removed, the same edit can be posted again without retyping, because the failed
  // attempt kept its buffer.
  dataset->on_internal_post = nullptr;
  dataset->Post();
  EXPECT_EQ(dataset->RowValue(0, "NAME").AsString(), "X");
}

TEST_F(EditTest, RequiredFieldWithoutValueRefusesThePost) {
  Build(1);
  Field("NAME")->SetRequired(true);
  dataset->Insert();
  EXPECT_EQ(ErrorOf([&] { dataset->Post(); }), "Table1: Field 'NAME' must have a value");
  // The refused row stays open for the missing value to be filled in.
  EXPECT_EQ(dataset->State(), ds::dsInsert);
}

TEST_F(EditTest, InsertAndAppendRecordPostWholeRecordsThroughTheAddHook) {
  Build(3);
  // Values go to the fields by position: ID gets null, NAME gets Tail and KOEF gets 1.5.
  dataset->AppendRecord({plat::TVariant(), plat::TVariant("Tail"), plat::TVariant(1.5)});
  EXPECT_NE(std::find(dataset->hook_log.begin(), dataset->hook_log.end(), "InternalAddRecord"),
            dataset->hook_log.end());
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(StoredNames(), (Strings{"R1", "R2", "R3", "Tail"}));
  EXPECT_TRUE(dataset->RowValue(3, "ID").IsNull());
  EXPECT_EQ(Current(), "Tail");

  dataset->First();
  // Fewer values than fields are accepted. The row is placed before the active record, here R1.
  dataset->InsertRecord({plat::TVariant(7), plat::TVariant("Head")});
  EXPECT_EQ(StoredNames(), (Strings{"Head", "R1", "R2", "R3", "Tail"}));

  // A value for a fifth field that does not exist: nothing is added.
  EXPECT_EQ(ErrorOf([&] {
              dataset->AppendRecord(
                  {plat::TVariant(1), plat::TVariant("x"), plat::TVariant(1.0), plat::TVariant(2)});
            }),
            "Table1: List index out of bounds (3)");
  // The fourth value has index 3 and finds no field, and the insert already begun is abandoned
  // rather than left open.
  EXPECT_EQ(dataset->State(), ds::dsBrowse);
  EXPECT_EQ(dataset->RowCount(), 5);
}

TEST_F(EditTest, RefreshRereadsAroundTheActiveRecord) {
  Build(8);
  dataset->First();  // the cursor stands on R5, the last record read
  // Removes R2 from the table without telling the dataset, so only a refresh can make the window
  // drop it.
  dataset->RemoveRow(1);
  dataset->Refresh();
  EXPECT_EQ(Current(), "R1");
  // The window is rebuilt from the active R1. Taking the cursor's R5 as the starting point would
  // have moved the user to another record.
  EXPECT_EQ(grid.Rows("NAME"), (Strings{"R1", "R3", "R4", "R5", "R6"}));
}

TEST_F(EditTest, OperationsOnAClosedDatasetFail) {
  Build(1);
  dataset->Close();
  const char* message = "Table1: Cannot perform this operation on a closed dataset";
  EXPECT_EQ(ErrorOf([&] { dataset->Edit(); }), message);
  EXPECT_EQ(ErrorOf([&] { dataset->Delete(); }), message);
  EXPECT_EQ(ErrorOf([&] { dataset->Refresh(); }), message);
}

// A dataset with a calculated field WEIGHT = KOEF * 2 and a lookup field.
class CalcFieldsTest : public ::testing::Test {
 protected:
  // The fields are created before Open, so the dataset uses these and does not build default ones;
  // a calculated field can only be present this way.
  void SetUp() override {
    dataset = MakeGrades(3);
    dataset->AddField(std::make_unique<ds::TIntegerField>("ID"));
    dataset->AddField(std::make_unique<ds::TStringField>("NAME", 20));
    dataset->AddField(std::make_unique<ds::TFloatField>("KOEF"));
    ds::TField* weight = dataset->AddField(std::make_unique<ds::TFloatField>("WEIGHT"));
    weight->SetFieldKind(ds::fkCalculated);
    dataset->OnCalcFields = [this](ds::TDataSet& ds) {
      ++calculations;
      // Row n has a KOEF of n / 10, so the first record shows 0.2 and the second 0.4.
      ds.FieldByName("WEIGHT")->SetAsFloat(ds.FieldByName("KOEF")->AsFloat() * 2);
    };
  }
  ds::TField* Field(const char* name) { return dataset->FieldByName(name); }

  // Counts the handler's runs, which lets a test fail the calculation at a chosen record.
  int calculations = 0;
  std::unique_ptr<TMemDataSet> dataset;
};

TEST_F(CalcFieldsTest, CalculatedFieldsFollowTheRecordAndItsEdits) {
  dataset->Open();
  EXPECT_FALSE(dataset->DefaultFields());
  EXPECT_EQ(dataset->CalcFieldsSize(), 9);
  // A calculated field has no column in the table behind it.
  EXPECT_EQ(Field("WEIGHT")->FieldNo(), -1);
  EXPECT_DOUBLE_EQ(Field("WEIGHT")->AsFloat(), 0.2);
  dataset->Next();
  EXPECT_DOUBLE_EQ(Field("WEIGHT")->AsFloat(), 0.4);

  dataset->Edit();
  Field("KOEF")->SetAsFloat(5);
  EXPECT_DOUBLE_EQ(Field("WEIGHT")->AsFloat(), 10);
  // Recalculating does not lose the record's modified mark.
  EXPECT_TRUE(dataset->Modified());
  dataset->CheckBrowseMode();
  EXPECT_EQ(dataset->RowValue(1, "KOEF").AsDouble(), 5);

  // With automatic calculation off, setting KOEF to 7 leaves WEIGHT at 10. The post brings it up
  // to 14.
  dataset->SetAutoCalcFields(false);
  dataset->Edit();
  Field("KOEF")->SetAsFloat(7);
  EXPECT_DOUBLE_EQ(Field("WEIGHT")->AsFloat(), 10);
  dataset->Post();
  EXPECT_DOUBLE_EQ(Field("WEIGHT")->AsFloat(), 14);
}

TEST_F(CalcFieldsTest, OpenFailingWhileFillingLeavesNoWindowEvenWhenTheCloseFailsToo) {
  ds::TDataSource source(dataset.get());
  TRecordingLink grid;
  grid.SetBufferCount(5);
  grid.SetDataSource(&source);
  dataset->OnCalcFields = [this](ds::TDataSet&) {
    // The second run happens while the window is being filled, so Open fails with one record
    // already read.
    if (++calculations == 2) throw plat::EDatabaseError("Table1: bad value");
  };
  dataset->on_internal_close = [] { throw plat::EDatabaseError("Table1: cannot close"); };
  // The close that follows also fails, but the caller must get the first error, which names the
  // real cause.
  EXPECT_EQ(ErrorOf([&] { dataset->Open(); }), "Table1: bad value");
  EXPECT_FALSE(dataset->Active());
  EXPECT_TRUE(dataset->IsEmpty());
  grid.SetBufferCount(4);  // a closed dataset keeps no buffers
  EXPECT_EQ(dataset->BufferCount(), 0);

  // Both faults are removed to show that the failed open left nothing behind that blocks the next
  // one.
  dataset->on_internal_close = nullptr;
  dataset->OnCalcFields = nullptr;
  dataset->Open();
  EXPECT_EQ(grid.Rows("ID"), (Strings{"1", "2", "3"}));
  grid.SetDataSource(nullptr);
}

TEST_F(CalcFieldsTest, CalculatedFieldCannotBeSetOutsideTheCalculation) {
  dataset->Open();
  dataset->Edit();
  Field("WEIGHT")->SetAsFloat(1);  // allowed while editing: only the buffer's calculated area
  EXPECT_DOUBLE_EQ(Field("WEIGHT")->AsFloat(), 1);
  dataset->Cancel();
  // Cancelling drops the assigned 1 and the value is calculated again from KOEF, 0.1 * 2.
  EXPECT_DOUBLE_EQ(Field("WEIGHT")->AsFloat(), 0.2);
}

TEST_F(CalcFieldsTest, LookupFieldTakesItsValueFromAnotherDataset) {
  TMemDataSet grades({{"MS", ds::ftString, 10}, {"DENSITY", ds::ftFloat, 0}});
  grades.AddRow({plat::TVariant("R2"), plat::TVariant(7850.0)});
  grades.Open();
  ds::TField* density = dataset->AddField(std::make_unique<ds::TFloatField>("DENSITY"));
  // The value is found by matching NAME in this dataset with MS in the other and taking DENSITY
  // from the row found.
  density->SetFieldKind(ds::fkLookup);
  density->SetLookupDataSet(&grades);
  density->SetKeyFields("NAME");
  density->SetLookupKeyFields("MS");
  density->SetLookupResultField("DENSITY");
  dataset->Open();
  // R1 has no matching row, which gives null and not an error.
  EXPECT_TRUE(density->IsNull());
  dataset->Next();
  EXPECT_DOUBLE_EQ(density->AsFloat(), 7850.0);
  // Closed here because the lookup table is local and is destroyed before the fixture's dataset,
  // whose field still points to it.
  dataset->Close();
}

}  // namespace
}  // namespace dstest
