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
#include "platform/FileUtil.h"
#include "tests/engine/TIlvarTableTestSupport.h"

namespace ilvar::testing {
namespace {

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

}  // namespace
}  // namespace ilvar::testing
