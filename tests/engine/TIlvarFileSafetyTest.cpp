// SPDX-License-Identifier: MIT
// What a table does with the file it was loaded from: a file changed since
// is not overwritten without being asked to, and a file that cannot be read
// says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "dataset/TField.h"
#include "engine/TIlvarTable.h"
#include "platform/Fault.h"
#include "platform/FileUtil.h"
#include "platform/Stream.h"
#include "tests/engine/TableBytes.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

using ilvar::testing::Bytes;
using ilvar::testing::Description;
using ilvar::testing::Header;
using ilvar::testing::Le16;
using testsupport::ReadFileBytes;
using testsupport::TScratchDir;
using testsupport::WriteFileBytes;

std::string TwoGrades() { return GradeTable({{"A", 7.85}, {"B", 7.9}}); }

void AddGrade(TIlvarTable& table, const char* name) {
  table.Append();
  table.FieldByName("MS")->SetAsString(name);
  table.FieldByName("KOEF")->SetAsString("7,8");
  table.Post();
}

// The grade names a file holds.
std::string GradesOf(const std::string& path) {
  TOpenTable reader("Reader");
  reader.SetTableName(path);
  reader.Open();
  return Texts(reader, "MS");
}

class TIlvarFileSafety : public ::testing::Test {
 protected:
  void SetUp() override { WriteFileBytes(path_, TwoGrades()); }
  TScratchDir dir_;
  const std::string path_ = dir_.File("ms.d");
};

TEST_F(TIlvarFileSafety, TwoTablesOnOneFileLoseNothingWithoutTheOverwrite) {
  TOpenTable first("Table1");
  TOpenTable second("Table2");
  first.SetTableName(path_);
  second.SetTableName(path_);
  first.Open();
  second.Open();

  AddGrade(first, "C");
  first.SaveToFile(path_);
  // Its own save leaves the first table free to save again.
  AddGrade(first, "D");
  first.SaveToFile(path_);
  EXPECT_EQ(GradesOf(path_), "A,B,C,D");

  AddGrade(second, "E");
  EXPECT_EQ(ErrorOf([&] { second.SaveToFile(path_); }),
            "Table2: File \"" + path_ + "\" has changed on disk since it was read");
  try {
    second.SaveToFile(path_);
    ADD_FAILURE() << "saved over a changed file";
  } catch (const EIlvarFileChanged&) {
  }
  // The same file under another name is the same file.
  EXPECT_THROW(second.SaveToFile(dir_.Path() + "./ms.d"), EIlvarFileChanged);
  EXPECT_EQ(GradesOf(path_), "A,B,C,D");
  // Another file is no concern of the check.
  second.SaveToFile(dir_.File("copy.d"));
  EXPECT_EQ(GradesOf(dir_.File("copy.d")), "A,B,E");

  // Asked to, it overwrites; then the first table is the one behind.
  second.SaveToFile(path_, true);
  EXPECT_EQ(GradesOf(path_), "A,B,E");
  EXPECT_THROW(first.SaveToFile(path_), EIlvarFileChanged);

  // A reload makes the file's present state the one loaded.
  first.Close();
  first.Open();
  AddGrade(first, "F");
  first.SaveToFile(path_);
  EXPECT_EQ(GradesOf(path_), "A,B,E,F");
}

TEST_F(TIlvarFileSafety, AChangeInPlaceAndAChangeThroughALinkAreChangesToo) {
  const std::string link = dir_.File("link.d");
  std::filesystem::create_symlink("ms.d", link);
  TOpenTable table;
  table.SetTableName(link);
  table.Open();
  AddGrade(table, "C");

  // Written in place, the size alone tells.
  WriteFileBytes(path_, GradeTable({{"X", 1.0}}));
  EXPECT_THROW(table.SaveToFile(link), EIlvarFileChanged);
  EXPECT_THROW(table.SaveToFile(path_), EIlvarFileChanged);
  EXPECT_EQ(GradesOf(path_), "X");

  // Changes made through the clone go the same way.
  TOpenTable clone("Clone");
  clone.SetCloneDS(&table);
  clone.Open();
  AddGrade(clone, "G");
  EXPECT_THROW(clone.SaveChanges(), EIlvarFileChanged);
  EXPECT_EQ(GradesOf(path_), "X");
  clone.Close();

  // A file removed since is made anew: nothing is lost by that.
  std::filesystem::remove(path_);
  table.SaveToFile(link);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(GradesOf(path_), "A,B,C,G");
}

TEST_F(TIlvarFileSafety, AFileThatIsThereButCannotBeReadSaysWhy) {
  TOpenTable table;
  // The missing file keeps its text.
  table.SetTableName(dir_.File("none.d"));
  EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Error opening file " + dir_.File("none.d"));
  std::filesystem::create_directory(dir_.File("dir.d"));
  table.SetTableName(dir_.File("dir.d"));
  EXPECT_EQ(ErrorOf([&] { table.Open(); }),
            "Table1: Cannot open file \"" + dir_.File("dir.d") + "\". Is a directory");

  // Unreadable for this user: root reads every file, so the check runs as
  // a user without that right.
  ASSERT_EQ(::chmod(path_.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir_.Path().c_str(), 0777), 0);
  const std::string expected = "Table1: Cannot open file \"" + path_ + "\". Permission denied";
  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    TOpenTable user;
    user.SetTableName(path_);
    ::_exit(ErrorOf([&] { user.Open(); }) == expected ? 0 : 3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A header that declares more records than the bytes after it hold at the
// smallest record: the strict load refuses it before making any record,
// with the message the full load gives; a partial load takes what there is.
TEST_F(TIlvarFileSafety, ACountTheBytesCannotHoldIsRefusedBeforeAnyRecordIsMade) {
  const std::string description = Description({"XXX.MS K", "XXX.KOEF f"});
  const struct {
    const char* what;
    std::string bytes;
    std::string message;
  } cases[] = {
      // Empty records, two length bytes each: 1000 of them.
      {"zeros", Header(2147483647, 2, description) + std::string(2000, '\0'),
       "Number of records read (1000) does not match declared record count (2147483647)"},
      // One record, then a damaged one: the full load stops at it.
      {"damage", Header(2147483647, 2, description) + Bytes({2, 0}) + "45" + Bytes({30, 0}) +
                     std::string(100, '\0'),
       "Field 'MS' has wrong length 30 in record 2"},
      // The notes block takes its bytes first.
      {"notes", Header(3, 2, description) + "*" + Le16(2) + "nb" + Bytes({0, 0, 0, 0}),
       "Number of records read (2) does not match declared record count (3)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(path_, c.bytes);
    TOpenTable table;
    table.SetTableName(path_);
    {
      plat::TFaultInjection counter(plat::TFault::Allocation, std::int64_t{1} << 40);
      EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Error opening table: " + c.message);
      // The one allocation counted is the text of the message: no block for
      // records and no image of the file.
      EXPECT_EQ(counter.Calls(), 1) << "memory was taken for records";
    }
    // The same message from a stream, as the reader finds it.
    plat::TMemoryStream stream;
    stream.WriteBuffer(c.bytes.data(), static_cast<std::int64_t>(c.bytes.size()));
    TIlvarCursor store;
    std::string message;
    {
      plat::TFaultInjection counter(plat::TFault::Allocation, std::int64_t{1} << 40);
      stream.SetPosition(0);
      EXPECT_FALSE(store.LoadFromStream(stream, message));
      EXPECT_EQ(counter.Calls(), 1) << "memory was taken for records";
    }
    EXPECT_EQ(message, c.message);
  }

  // A partial load reads the records there are, and no room for more.
  WriteFileBytes(path_, Header(2147483647, 2, description) + Bytes({2, 0}) + "45" +
                            std::string(20, '\0'));
  TMessageRecorder recorder;
  TOpenTable partial;
  partial.SetTableName(path_);
  partial.SetPartialOpen(true);
  partial.Open();
  EXPECT_EQ(partial.RecordCount(), 11);
  ASSERT_EQ(recorder.Messages.size(), 1u);
  EXPECT_EQ(recorder.Messages[0],
            "Number of records read (11) does not match declared record count (2147483647)");
}

TEST_F(TIlvarFileSafety, RunningOutOfMemoryWhileLoadingNamesTheFile) {
  TOpenTable table;
  table.SetTableName(path_);
  {
    plat::TFaultInjection fault(plat::TFault::Allocation, 1);
    EXPECT_EQ(ErrorOf([&] { table.Open(); }), "Table1: Not enough memory to open file " + path_);
    EXPECT_TRUE(fault.Fired());
  }
  EXPECT_FALSE(table.Active());
  table.Open();
  EXPECT_EQ(Texts(table, "MS"), "A,B");
}

}  // namespace
}  // namespace ilvar::testing
