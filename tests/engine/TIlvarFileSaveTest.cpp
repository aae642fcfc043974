#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TIlvarCursor.h"
#include "platform/FileUtil.h"
#include "tests/engine/TableBytes.h"
#include "tests/support/ScratchDir.h"

namespace ilvar {
namespace {

using testing::Finish;
using testing::Header;
using testing::Le32;
using testing::LoadBytes;
using testing::SaveBytes;
using testing::TextOf;

const std::string kMsKoef = testing::Description({"XXX.MS K", "XXX.KOEF f"});

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A table of grades with one record per name, in the given order.
std::string Grades(const std::vector<std::string>& names) {
  std::string bytes = Header(static_cast<std::int32_t>(names.size()), 2, kMsKoef);
  for (const std::string& name : names) {
    bytes += static_cast<char>(name.size());
    bytes += '\0';
    bytes += name;
  }
  return Finish(bytes);
}

std::vector<std::string> NamesInStore(const TIlvarCursor& store) {
  std::vector<std::string> names;
  for (int i = 0; i < store.HandleCount(); ++i) {
    const TIlvarRecordHandle* handle = store.HandleAt(i);
    names.push_back(handle->Data == nullptr ? "<purged>" : TextOf(store, handle->Data, "MS"));
  }
  return names;
}

class TIlvarFileSaveTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return scratch_.File(name); }

  testsupport::TScratchDir scratch_;
};

TEST_F(TIlvarFileSaveTest, WritesTheWholeTableToTheFile) {
  const std::string path = Path("grades.d");
  WriteFile(path, "older and longer content than the new table has");
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"20", "45"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {}, false, "", message)) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(ReadFile(path), Grades({"20", "45"}));
  EXPECT_FALSE(plat::FileExists(Path("grades.~d")));
}

TEST_F(TIlvarFileSaveTest, KeepsTheFilePermissions) {
  const std::string path = Path("mode.d");
  WriteFile(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"a"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {savSlowMode}, false, "", message)) << message;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  EXPECT_EQ(ReadFile(path), Grades({"a"}));
}

TEST_F(TIlvarFileSaveTest, AutoBackupKeepsOnlyTheMostRecentPreviousVersion) {
  const std::string path = Path("grades.d");
  const std::string backup = Path("grades.~d");
  TIlvarCursor store;
  std::string message;
  // No file yet: the backup cannot be made and the save goes on.
  ASSERT_TRUE(LoadBytes(store, Grades({"v1"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {savAutoBackup}, false, "", message)) << message;
  EXPECT_FALSE(plat::FileExists(backup));

  ASSERT_TRUE(LoadBytes(store, Grades({"v2"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {savAutoBackup}, false, "", message)) << message;
  ASSERT_TRUE(LoadBytes(store, Grades({"v3"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {savAutoBackup}, false, "", message)) << message;
  EXPECT_EQ(ReadFile(backup), Grades({"v2"}));
  EXPECT_EQ(ReadFile(path), Grades({"v3"}));
}

TEST_F(TIlvarFileSaveTest, AutoBackupOfANameWithoutExtensionAppendsIt) {
  const std::string path = Path("grades");
  const std::string backup = Path("grades.~d");
  WriteFile(path, "previous");
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"a"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {savAutoBackup}, false, "", message)) << message;
  EXPECT_EQ(ReadFile(backup), "previous");
}

TEST_F(TIlvarFileSaveTest, SortOnIndexOrdersLiveRecordsAndKeepsTheOrder) {
  const std::string path = Path("sorted.d");
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"c", "x", "a", "B"}), message));
  ASSERT_TRUE(store.DeleteRecord(store.HandleAt(1), message));

  ASSERT_TRUE(store.SaveToFile(path, {savSortOnIndex}, false, " ms ; NOPE", message)) << message;
  EXPECT_EQ(ReadFile(path), Grades({"B", "a", "c"}));
  // The deleted record keeps its place; the order stays in the store.
  EXPECT_EQ(NamesInStore(store), (std::vector<std::string>{"B", "x", "a", "c"}));

  ASSERT_TRUE(store.SaveToFile(path, {savSortOnIndex}, true, "MS", message)) << message;
  EXPECT_EQ(ReadFile(path), Grades({"a", "B", "c"}));
}

TEST_F(TIlvarFileSaveTest, SortOnIndexWithoutKeyFieldsKeepsTheCurrentOrder) {
  const std::string path = Path("unsorted.d");
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"c", "a", "b"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {savSortOnIndex}, false, "", message)) << message;
  EXPECT_EQ(ReadFile(path), Grades({"c", "a", "b"}));
  // Without the option the key names are not used.
  ASSERT_TRUE(store.SaveToFile(path, {}, false, "MS", message)) << message;
  EXPECT_EQ(ReadFile(path), Grades({"c", "a", "b"}));
}

TEST_F(TIlvarFileSaveTest, AFileThatCannotBeCreatedFailsWithThePlatformsMessage) {
  const std::string path = Path("missing_dir/grades.d");
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"a"}), message));
  EXPECT_FALSE(store.SaveToFile(path, {}, false, "", message));
  const std::string prefix = "Cannot create file \"" + path + "\". ";
  EXPECT_EQ(message.substr(0, prefix.size()), prefix);
  EXPECT_GT(message.size(), prefix.size());
}

TEST_F(TIlvarFileSaveTest, ARefusedSaveLeavesTheFileUntouched) {
  const std::string path = Path("refused.d");
  const std::string backup = Path("refused.~d");
  WriteFile(path, "previous");
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Header(0, 1, testing::Description({"XXX.S s"})), message));
  testing::TBlock block(store);
  block.SetText("S", std::string(9000, 'x'));
  ASSERT_TRUE(store.PostRecord(block.Data(), nullptr, message));
  EXPECT_FALSE(store.SaveToFile(path, {savAutoBackup}, false, "", message));
  EXPECT_EQ(message, "String field 'S' is too long to save (9000 characters) in record 1");
  EXPECT_EQ(ReadFile(path), "previous");
  // The backup copy comes first and stays.
  EXPECT_EQ(ReadFile(backup), "previous");
}

}  // namespace
}  // namespace ilvar
