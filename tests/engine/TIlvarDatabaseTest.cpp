// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/TIlvarDatabase.h"
#include "engine/TIlvarSession.h"
#include "engine/TIlvarTable.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

using testsupport::TScratchDir;
using testsupport::WriteFileBytes;

// Checks the lists that tie sessions, databases and tables together, and what becomes of them when
// one side goes away first. Opening a table enters it in its database's open list, and a pending
// change enters it in the changed list; cancelling, reverting or committing clears the change, and
// closing clears both. Databases are listed with a session in a similar way. The lifetime tests
// end databases, sessions and tables in different orders and expect survivors to be closed and to
// hold null for a lost owner. Lists looks a dataset up by its address.
bool Lists(const std::vector<TIlvarDataset*>& list, const TIlvarDataset* dataset) {
  return std::find(list.begin(), list.end(), dataset) != list.end();
}

class TIlvarDatabaseLists : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteFileBytes(dir.File("ms.d"), GradeTable({{"A", 7.85}, {"B", 7.9}}));
    database.SetDatabasePath(dir.Path());
    for (TOpenTable* table : {&first, &second}) {
      table->SetTableName("ms.d");
      table->SetDatabase(&database);
    }
  }
  // Members end in reverse order: the tables first, then the database, and the directory with its
  // file last.
  TScratchDir dir;
  TIlvarDatabase database;
  TOpenTable first{"First"};
  TOpenTable second{"Second"};
};

TEST_F(TIlvarDatabaseLists, TablesAreListedFromOpenToCloseAndFromChangeToCancel) {
  EXPECT_EQ(first.GetFileName(), dir.File("ms.d"));
  first.Open();
  EXPECT_TRUE(Lists(database.OpenDatasets(), &first));
  // Starting an edit is enough to be listed as changed, before a field is set or the record
  // posted.
  first.Edit();
  EXPECT_TRUE(Lists(database.ChangedDatasets(), &first));
  first.Cancel();
  EXPECT_FALSE(Lists(database.ChangedDatasets(), &first));

  first.Delete();
  EXPECT_TRUE(Lists(database.ChangedDatasets(), &first));
  first.RevertChanges();
  EXPECT_FALSE(Lists(database.ChangedDatasets(), &first));

  // Closing with a deletion still pending must take the table out of both lists, not just the open
  // one.
  first.Delete();
  first.Close();
  EXPECT_FALSE(Lists(database.ChangedDatasets(), &first));
  EXPECT_FALSE(Lists(database.OpenDatasets(), &first));
}

TEST_F(TIlvarDatabaseLists, CloseAllClosesEveryOpenTable) {
  first.Open();
  second.Open();
  // Each table leaves the open list as it closes, so the walk over that list has to cope with its
  // shrinking.
  database.CloseAll();
  EXPECT_FALSE(first.Active());
  EXPECT_FALSE(second.Active());
  EXPECT_TRUE(database.OpenDatasets().empty());
}

TEST_F(TIlvarDatabaseLists, CommittingThroughACloneClearsItsSourceToo) {
  first.Open();
  TOpenTable clone("Clone");
  // The source is already open when the clone opens on it.
  clone.SetCloneDS(&first);
  clone.SetDatabase(&database);
  clone.Open();
  // The source deletes the first record and the clone the last, so both have a change of their own
  // pending when the clone commits.
  first.Delete();
  clone.Last();
  clone.Delete();
  EXPECT_TRUE(Lists(database.ChangedDatasets(), &first));
  clone.CommitChanges();
  EXPECT_FALSE(Lists(database.ChangedDatasets(), &clone));
  EXPECT_FALSE(Lists(database.ChangedDatasets(), &first));
  // The clone closes before its source, because a source refuses to close while a clone is
  // attached.
  clone.Close();
}

TEST(TIlvarDatabaseLifetime, DestroyingADatabaseClosesItsTablesAndLeavesTheSession) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), GradeTable({{"A", 7.85}}));
  TOpenTable open1("Open1");
  TOpenTable open2("Open2");
  TOpenTable closed("Closed");
  auto database = std::make_unique<TIlvarDatabase>();
  // Kept to search the list after the database is gone; it is compared there and not dereferenced.
  const TIlvarDatabase* address = database.get();
  database->SetDatabasePath(dir.Path());
  for (TOpenTable* table : {&open1, &open2, &closed}) {
    table->SetTableName("ms.d");
    table->SetDatabase(database.get());
  }
  open1.Open();
  open2.Open();
  // An edit that is not posted is left pending, and it must not keep the database from closing
  // this table.
  open2.Edit();
  open2.FieldByName("MS")->SetAsString("Z");
  // Must refer to the session's own list and not to a copy, since it is searched again after the
  // database has ended.
  const auto& listed = Session().Databases();
  EXPECT_NE(std::find(listed.begin(), listed.end(), address), listed.end());

  database.reset();
  EXPECT_EQ(std::find(listed.begin(), listed.end(), address), listed.end());
  for (TOpenTable* table : {&open1, &open2, &closed}) {
    EXPECT_FALSE(table->Active()) << table->Name();
    EXPECT_EQ(table->Database(), nullptr) << table->Name();
    // The table loses its database but keeps its file name, so it can still be given another.
    EXPECT_EQ(table->TableName(), "ms.d");
  }
  // Without the database the name is taken from the current directory.
  EXPECT_EQ(open1.GetFileName(), "ms.d");
}

TEST(TIlvarDatabaseLifetime, SessionEndClosesEveryDatabaseStillListed) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), GradeTable({{"A", 7.85}}));
  // A session of its own can be ended inside the test, which the shared process session cannot.
  auto session = std::make_unique<TIlvarSession>();
  std::vector<std::unique_ptr<TIlvarDatabase>> databases;
  std::vector<std::unique_ptr<TOpenTable>> tables;
  for (int i = 0; i < 3; ++i) {
    databases.push_back(std::make_unique<TIlvarDatabase>(*session));
    databases.back()->SetDatabasePath(dir.Path());
    tables.push_back(std::make_unique<TOpenTable>("T" + std::to_string(i)));
    tables.back()->SetTableName("ms.d");
    tables.back()->SetDatabase(databases.back().get());
    tables.back()->Open();
  }
  EXPECT_EQ(session->Databases().size(), 3u);

  session.reset();
  for (int i = 0; i < 3; ++i) {
    // The session has told each database that it is gone, so a database ending later does not try
    // to leave a list that no longer exists.
    EXPECT_EQ(databases[i]->Session(), nullptr);
    EXPECT_FALSE(tables[i]->Active());
    EXPECT_TRUE(databases[i]->OpenDatasets().empty());
  }
  // The databases and tables outlive the session without touching it.
  tables[0]->Open();
  // Destroys an open table while its database lives; after that the databases go while two tables
  // still refer to them, and those must be reset to null.
  tables[0].reset();
  databases.clear();
  EXPECT_EQ(tables[1]->Database(), nullptr);
}

// Objects of static lifetime end in the reverse order of their making; the
// process session is made by the first database, so it ends after every
// database of static lifetime, and tables may end before or after both.
TEST(TIlvarDatabaseLifetime, TablesAndDatabasesOfStaticLifetimeEndCleanlyAtExit) {
  TScratchDir dir;
  WriteFileBytes(dir.File("ms.d"), GradeTable({{"A", 7.85}}));
  const std::string path = dir.Path();
  // The statement runs in a child process, where std::exit runs the destructors of the static
  // objects. A crash in one of them would end the child with something other than exit code 0.
  EXPECT_EXIT(
      {
        // Made before the session, filled after it: the session ends first
        // and lets this database go, which ends later without it.
        static std::unique_ptr<TIlvarDatabase> outliving;
        static TIlvarTable before;  // ends after the database and the session
        static TIlvarDatabase database;
        static TIlvarTable after;  // ends first
        outliving = std::make_unique<TIlvarDatabase>();
        database.SetDatabasePath(path);
        outliving->SetDatabasePath(path);
        static TIlvarTable on_outliving;
        for (TIlvarTable* table : {&before, &after, &on_outliving}) {
          // The tables are left open on purpose, so that closing them falls to the destructors at
          // exit.
          table->SetTableName("ms.d");
          table->SetDatabase(table == &on_outliving ? outliving.get() : &database);
          table->Open();
        }
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TIlvarDatabaseLifetime, TheProcessSessionIsOne) {
  EXPECT_EQ(&Session(), &Session());
  TIlvarDatabase database;
  // A database made without naming a session joins the process session.
  EXPECT_EQ(database.Session(), &Session());
}

}  // namespace
}  // namespace ilvar::testing
