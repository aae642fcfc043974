// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/TIlvarCursor.h"
#include "engine/TIlvarImage.h"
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
using testing::TBlock;
using testing::TextOf;

// Two fields, so the headers built with this text pass a field count of 2 beside it; the count is
// given by hand and has to follow if an entry is added.
const std::string kMsKoef = testing::Description({"XXX.MS K", "XXX.KOEF f"});

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error, so a comparison with non-empty content is what shows that the file exists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The stream closes at the end of the function, so the bytes are out of its buffer before the
// caller reads the file or saves over it. A failed open goes unreported here.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// A table of grades with one record per name, in the given order.
std::string Grades(const std::vector<std::string>& names) {
  // The declared record count comes from the list itself, so it agrees with the records that
  // follow.
  std::string bytes = Header(static_cast<std::int32_t>(names.size()), 2, kMsKoef);
  for (const std::string& name : names) {
    // The length goes out as a low byte and a zero high byte, so a name may have at most 255
    // characters. "45" becomes 02 00 34 35; no bytes are added for KOEF.
    bytes += static_cast<char>(name.size());
    bytes += '\0';
    bytes += name;
  }
  return Finish(bytes);
}

// Goes by handle and not by live record: a deleted record that still has its data shows up with
// its name, and a handle without data is given a marker. That lets a test check the places of
// deleted records too.
std::vector<std::string> NamesInStore(const TIlvarCursor& store) {
  std::vector<std::string> names;
  for (int i = 0; i < store.HandleCount(); ++i) {
    const TIlvarRecordHandle* handle = store.HandleAt(i);
    names.push_back(handle->Data == nullptr ? "<purged>" : TextOf(store, handle->Data, "MS"));
  }
  return names;
}

// Used as the handle count from which parallel work begins; no table gets that large, so the work
// stays on the calling thread whatever the number of workers.
constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();

// The writer's ways to a file: one piece on this thread only, small
// pieces, and parts of several sizes made by one to four workers beside it.
TIlvarParallel Writing(std::size_t write_bytes, std::size_t parallel_records,
                       std::size_t part_records, int makers) {
  // The saving thread counts as a worker, hence the one added; Describe takes it off again. The
  // initializers must stay in the order in which TIlvarParallel declares its fields, or this does
  // not compile.
  return {.Workers = makers + 1,
          .PartRecords = part_records,
          .ParallelRecords = parallel_records,
          .RecordsPerWorker = 1,
          .WriteBytes = write_bytes};
}
// The first entry is the default setting. The part sizes are meant to meet the tables unevenly as
// well as evenly: 600 handles make 12 full parts of 50, but 85 parts of 7 and a last one of 5. An
// entry added here is run by the tests that loop over the array.
const TIlvarParallel kWritings[] = {
    {},
    Writing(64, kNever, 16, 4),
    Writing(64, 1, 1, 3),
    Writing(64, 1, 7, 2),
    Writing(std::size_t{1} << 20, 1, 50, 1),
    Writing(4096, 100, 64, 4),
};

// Names the setting in a failure message, since the loops run the same checks for one after
// another. Writing(64, 1, 7, 2) reads "pieces of 64, parts of 7 from 1 handles on, 2 workers
// beside the writer".
std::string Describe(const TIlvarParallel& writing) {
  return "pieces of " + std::to_string(writing.WriteBytes) + ", parts of " +
         std::to_string(writing.PartRecords) + " from " +
         (writing.ParallelRecords == kNever ? std::string("never")
                                            : std::to_string(writing.ParallelRecords)) +
         " handles on, " + std::to_string(writing.Workers - 1) + " workers beside the writer";
}

// `lowest` is 1 for strings, which keeps zero bytes out of them, and 0 for BLOBs, which may hold
// them. The generator is passed by reference so that successive calls go on in its sequence; a
// copy would repeat the same bytes.
std::string RandomBytes(std::mt19937& random, std::size_t length, int lowest) {
  std::uniform_int_distribution<int> byte(lowest, 255);
  std::string bytes(length, '\0');
  for (char& c : bytes) c = static_cast<char>(byte(random));
  return bytes;
}

// Random values for every field of the block: zeros, -0, NaN, empty and
// long texts and BLOBs with zero bytes among them.
void FillRandomly(std::mt19937& random, const TIlvarCursor& store, TBlock& block) {
  std::uniform_int_distribution<int> pick(0, 5);
  std::uniform_int_distribution<std::int64_t> any(std::numeric_limits<std::int64_t>::min(),
                                                  std::numeric_limits<std::int64_t>::max());
  const double doubles[] = {0.0, -0.0, std::numeric_limits<double>::quiet_NaN(), 7.85, -1e300};
  for (const TIlvarField* field : store.Descriptors()) {
    const char* name = field->Name.c_str();
    // True for one value in six. It gives integers the value 0 and texts and BLOBs no content; for
    // doubles it only switches off the scaling.
    const bool zero = pick(random) == 0;
    const std::int64_t bits = zero ? 0 : any(random);
    switch (field->FieldType) {
      case TIlvarFieldType::SmallInt:
      case TIlvarFieldType::Boolean:
        // The cast keeps the low 16 bits of a 64-bit draw, so a Boolean field also gets values
        // other than 0 and 1.
        block.Set<std::int16_t>(name, static_cast<std::int16_t>(bits));
        break;
      case TIlvarFieldType::Integer:
      case TIlvarFieldType::Date:
      case TIlvarFieldType::Time:
      case TIlvarFieldType::AutoInc:
        block.Set<std::int32_t>(name, static_cast<std::int32_t>(bits));
        break;
      case TIlvarFieldType::Int64:
        block.Set<std::int64_t>(name, bits);
        break;
      case TIlvarFieldType::Double:
      case TIlvarFieldType::Currency:
      case TIlvarFieldType::DateTime:
        // pick gives 0 to 5, so the remainder by 5 makes 0.0 twice as likely as the others. The
        // factor of 1 to 6 leaves -0.0 and NaN what they are, and -1e300 times 6 is still finite.
        block.Set<double>(name, doubles[static_cast<std::size_t>(pick(random)) % 5] *
                                    (zero ? 1.0 : static_cast<double>(pick(random) + 1)));
        break;
      case TIlvarFieldType::SmallStr:
      case TIlvarFieldType::String: {
        // A SmallStr may be no longer than its field's size. The 300 for a String is far below the
        // 9000 characters that the refusal tests use, so a random table can be saved.
        const std::size_t most = field->FieldType == TIlvarFieldType::SmallStr ? field->Size : 300;
        std::uniform_int_distribution<std::size_t> length(0, most);
        block.SetText(name, zero ? std::string() : RandomBytes(random, length(random), 1));
        break;
      }
      case TIlvarFieldType::BLOB:
      case TIlvarFieldType::Memo:
      case TIlvarFieldType::FmtMemo:
      case TIlvarFieldType::Graphic: {
        // Lengths start at 1 here, so an empty BLOB comes only from the `zero` case.
        std::uniform_int_distribution<std::size_t> length(1, 400);
        block.SetText(name, zero ? std::string() : RandomBytes(random, length(random), 0));
        break;
      }
      case TIlvarFieldType::Unknown:
        break;
    }
  }
}

// A table of `count` random records in every state: loaded ones kept,
// changed and deleted, then inserted ones kept, changed and purged.
void MakeRandomTable(TIlvarCursor& store, const std::string& description, int fields, int count,
                     unsigned seed) {
  // The seed fixes the whole table, so a failure can be repeated. The ASSERT macros need a
  // function returning void, which is why the table is filled through a parameter; a failed one
  // leaves this function only, not the calling test.
  std::mt19937 random(seed);
  std::string message;
  TIlvarCursor first;
  ASSERT_TRUE(LoadBytes(first, Header(0, fields, description), message)) << message;
  for (int i = 0; i < count; ++i) {
    TBlock block(first);
    FillRandomly(random, first, block);
    ASSERT_TRUE(first.PostRecord(block.Data(), nullptr, message)) << message;
  }
  // The trip through bytes is what turns the first `count` records into loaded ones. Posting them
  // straight into `store` would make them inserted ones, like those of the next loop.
  ASSERT_TRUE(LoadBytes(store, SaveBytes(first), message)) << message;
  store.SetFileNotes("notes of a random table");
  std::uniform_int_distribution<int> pick(0, 3);
  for (int i = 0; i < count; ++i) {
    TBlock block(store);
    FillRandomly(random, store, block);
    ASSERT_TRUE(store.PostRecord(block.Data(), nullptr, message)) << message;
  }
  // Runs over loaded and inserted records alike, 2 * count handles in all. One in four is deleted,
  // one in four changed and the rest kept. A deleted record keeps its handle, so the index does
  // not skip the one after it.
  for (int i = 0; i < store.HandleCount(); ++i) {
    TIlvarRecordHandle* handle = store.HandleAt(i);
    const int what = pick(random);
    if (what == 0) {
      ASSERT_TRUE(store.DeleteRecord(handle, message)) << message;
    } else if (what == 1) {
      TBlock block(store);
      FillRandomly(random, store, block);
      // Passing the handle changes that record; the null pointer in the loops above adds a new
      // one.
      ASSERT_TRUE(store.PostRecord(block.Data(), handle, message)) << message;
    }
  }
}

// 17 entries, and the test that uses them passes 17 as the field count; the two must change
// together. The same holds for the 5 entries of the next description.
const std::string kEveryType = testing::Description(
    {"db.L l", "XXX.I i", "XXX.E e", "XXX.B b", "XXX.F f~1,5~", "XXX.C c", "XXX.D d", "XXX.V v",
     "XXX.T t", "XXX.A a", "XXX.K K~~extra", "XXX.S s300", "XXX.O o", "XXX.M m", "XXX.R r",
     "XXX.G g", "XXX.Z 0"});
// Without heap values: the writer's other way of making a record.
const std::string kInline =
    testing::Description({"XXX.MS K", "XXX.KOEF f", "XXX.N i", "XXX.Z 0", "XXX.W e"});

// Every test gets a fixture object of its own and with it a scratch directory of its own, so file
// names may repeat between tests and the entry count sees only what the test itself made.
class TIlvarFileSaveTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) { return scratch_.File(name); }
  std::size_t EntryCount() const {
    // The empty braces stand for a default-made iterator, which is the end of any directory.
    // Subdirectories count as one entry and are not entered.
    return static_cast<std::size_t>(
        std::distance(std::filesystem::directory_iterator(scratch_.Path()), {}));
  }

  testsupport::TScratchDir scratch_;
};

TEST_F(TIlvarFileSaveTest, WritesTheWholeTableToTheFile) {
  const std::string path = Path("grades.d");
  // The old content is longer on purpose: a save that wrote over it without cutting the file would
  // leave a tail behind, and the comparison of all bytes would fail.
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
  // 0640 differs from the 0644 or 0600 that a newly made file commonly has, so a save that puts a
  // new file in place must carry the mode over to pass.
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"a"}), message));
  ASSERT_TRUE(store.SaveToFile(path, {savSlowMode}, false, "", message)) << message;
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  // st_mode also holds the file type; the mask leaves the permission bits.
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

  // This save copies v1 to the backup. The next one has to replace that copy with v2, which is why
  // three versions are needed.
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
  // Not a valid table, which shows that the backup is a plain copy of the bytes and does not
  // depend on reading them.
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

  // The key list is matched without regard to case or blanks, and the unknown NOPE is passed over.
  // With `false` the values compare by case, so "B" comes before "a"; with `true` further down,
  // "a" comes first.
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
  // The text after the prefix comes from the system and may vary, so it only has to be there.
  // substr cuts a shorter message without throwing.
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

TEST_F(TIlvarFileSaveTest, EveryWayToTheFileNamesTheFirstValueTooLong) {
  // Two values too long, far apart, after deleted records: the message
  // counts the live records up to the first, whichever thread looks at it.
  const std::string path = Path("refused.d");
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Header(0, 1, testing::Description({"XXX.S s"})), message));
  for (int i = 0; i < 200; ++i) {
    testing::TBlock block(store);
    // Handle 60 is the 61st record; the five deleted before it make it live record 56. With parts
    // of 7 it falls in part 8 and handle 150 in part 21, counted from 0, so a worker may meet the
    // later value first and the earlier one must still be reported.
    block.SetText("S", i == 60 ? std::string(9000, 'x')
                               : i == 150 ? std::string(9500, 'y') : "grade " + std::to_string(i));
    ASSERT_TRUE(store.PostRecord(block.Data(), nullptr, message)) << message;
  }
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(store.DeleteRecord(store.HandleAt(i), message));
  for (const TIlvarParallel& writing : kWritings) {
    SCOPED_TRACE(Describe(writing));
    WriteFile(path, "previous");
    store.Parallel = writing;
    EXPECT_FALSE(store.SaveToFile(path, {}, false, "", message));
    EXPECT_EQ(message, "String field 'S' is too long to save (9000 characters) in record 56");
    EXPECT_EQ(ReadFile(path), "previous");
  }
}

TEST_F(TIlvarFileSaveTest, EveryWayToTheFileWritesTheBytesOfTheStream) {
  struct TTable {
    const std::string* Description;
    int Fields;
  };
  const std::string path = Path("random.d");
  for (const TTable& table : {TTable{&kEveryType, 17}, TTable{&kInline, 5}}) {
    for (unsigned seed : {1u, 2u}) {
      TIlvarCursor store;
      MakeRandomTable(store, *table.Description, table.Fields, 300, seed);
      // Taken once, before the loop, so a save must also leave the records and their order in the
      // store as they were.
      const std::string expected = SaveBytes(store);
      // rfind from position 0 can match only at the start, so this stops the test if the stream
      // save gave a refusal instead of table bytes.
      ASSERT_NE(expected.rfind("refused: ", 0), 0u) << expected;
      for (const TIlvarParallel& writing : kWritings) {
        SCOPED_TRACE(Describe(writing) + ", " + std::to_string(table.Fields) + " fields, seed " +
                     std::to_string(seed));
        store.Parallel = writing;
        // Starts out non-empty so that the check below proves that a successful save clears the
        // message.
        std::string message = "stale";
        ASSERT_TRUE(store.SaveToFile(path, {}, false, "", message)) << message;
        EXPECT_EQ(message, "");
        EXPECT_EQ(ReadFile(path), expected);
        EXPECT_EQ(EntryCount(), 1u) << "a temporary file was left behind";
      }
    }
  }
}

TEST_F(TIlvarFileSaveTest, ATableWithoutLiveRecordsIsWrittenInBlocksToo) {
  TIlvarCursor store;
  std::string message;
  ASSERT_TRUE(LoadBytes(store, Grades({"a", "b", "c"}), message));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(store.DeleteRecord(store.HandleAt(i), message));
  // Three handles in parts of two make two parts, and neither yields a record. The expected file
  // declares 0 records, so the count must come from live records and not from handles.
  store.Parallel = Writing(64, 1, 2, 2);
  ASSERT_TRUE(store.SaveToFile(Path("empty.d"), {}, false, "", message)) << message;
  EXPECT_EQ(ReadFile(Path("empty.d")), Grades({}));
}

TEST_F(TIlvarFileSaveTest, ASaveThatReportsProgressReportsItAsTheStreamDoes) {
  TIlvarCursor store;
  MakeRandomTable(store, kInline, 5, 150, 3);
  std::vector<int> expected_reports;
  store.OnProgress = [&](int percent) { expected_reports.push_back(percent); };
  const std::string expected = SaveBytes(store);
  // Two empty lists would compare equal and prove nothing.
  ASSERT_FALSE(expected_reports.empty());
  std::vector<int> reports;
  // A new callback with its own list, so the reports of the file save do not run into the expected
  // ones.
  store.OnProgress = [&](int percent) { reports.push_back(percent); };
  store.Parallel = Writing(64, 1, 7, 4);
  std::string message;
  ASSERT_TRUE(store.SaveToFile(Path("progress.d"), {}, false, "", message)) << message;
  EXPECT_EQ(reports, expected_reports);
  EXPECT_EQ(ReadFile(Path("progress.d")), expected);
}

// The file may not grow past `limit` bytes while it lives; a write past it
// fails with EFBIG instead of ending the process.
class TFileSizeLimit {
 public:
  explicit TFileSizeLimit(rlim_t limit) {
    // Comes before the limit is lowered, because the default action of SIGXFSZ ends the process.
    // The destructor goes the other way round: limit first, then handler.
    old_handler_ = ::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &old_);
    // Starts from the old values so that only the soft limit changes. The hard limit stays, and
    // the process may raise the soft one back without special rights.
    struct rlimit lower = old_;
    lower.rlim_cur = limit;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &old_);
    ::signal(SIGXFSZ, old_handler_);
  }
  // A copy would restore the limit and the handler a second time, possibly while another object
  // still relies on them.
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

 private:
  struct rlimit old_ {};
  void (*old_handler_)(int) = nullptr;
};

TEST_F(TIlvarFileSaveTest, AWriteThatFailsLeavesTheOldFileAndNoTemporary) {
  const std::string path = Path("full.d");
  TIlvarCursor store;
  MakeRandomTable(store, kInline, 5, 300, 4);
  for (const TIlvarParallel& writing : kWritings) {
    SCOPED_TRACE(Describe(writing));
    WriteFile(path, "previous");
    store.Parallel = writing;
    std::string message;
    bool saved = true;
    {
      // The limit holds for the whole process, so its scope covers the save alone; the setup, the
      // checks and the test output run without it. With pieces of 64 bytes, 15 make 960 and the
      // 16th crosses the limit, so the failure comes in the middle of the file.
      TFileSizeLimit limit(1000);
      saved = store.SaveToFile(path, {}, false, "", message);
    }
    EXPECT_FALSE(saved);
    EXPECT_EQ(message, "Cannot write file \"" + path + "\". File too large");
    EXPECT_EQ(ReadFile(path), "previous");
    EXPECT_EQ(EntryCount(), 1u) << "a temporary file was left behind";
  }
}

}  // namespace
}  // namespace ilvar
