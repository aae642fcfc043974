// SPDX-License-Identifier: MIT
// A load spread over threads checks the records on one thread, most of them
// by a quick look at their lengths, and fills them on others, a chunk at a
// time. Whatever the chunks and the threads, it must give exactly what the
// plain load gives, one thread reading record after record with the full
// check: the same records, states, stored sizes, places, message and stream
// position, for sound buffers and for damaged ones, strict and lenient.

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "engine/TIlvarCursor.h"
#include "platform/FileImage.h"
#include "platform/Stream.h"
#include "tests/engine/TIlvarDatasetTestTable.h"
#include "tests/engine/TableBytes.h"
#include "tests/support/ErrorOf.h"
#include "tests/support/ScratchDir.h"

namespace ilvar::testing {
namespace {

struct TLoaded {
  bool Loaded = false;
  std::string Message;
  std::int64_t Position = 0;
  std::vector<std::string> Handles;  // place, state and stored size of each
  std::string Saved;                 // the records written back
};

TLoaded LoadWith(const std::string& bytes, bool partial_open, const TIlvarParallel& plan) {
  TIlvarCursor store;
  store.Parallel = plan;
  store.SetPartialOpen(partial_open);
  plat::TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  stream.SetPosition(0);
  TLoaded loaded;
  loaded.Loaded = store.LoadFromStream(stream, loaded.Message);
  loaded.Position = stream.Position();
  for (int i = 0; i < store.HandleCount(); ++i) {
    const TIlvarRecordHandle* handle = store.HandleAt(i);
    loaded.Handles.push_back(
        std::to_string(handle->Place) + "/" + std::to_string(static_cast<int>(handle->State)) +
        "/" + std::to_string(handle->StoredSize) + "/" +
        (store.BackupOf(handle) == nullptr && !handle->HasBackup ? "-" : "backup"));
  }
  if (store.DescriptorCount() > 0) loaded.Saved = SaveBytes(store);
  return loaded;
}

// One field of a random table: its description entry and a random value.
struct TFieldKind {
  const char* Entry;
  TCell (*Value)(std::mt19937&);
};

std::string RandomText(std::mt19937& random, std::size_t most) {
  std::string text(random() % (most + 1), '\0');
  for (char& c : text) c = static_cast<char>(random() % 256);
  return text;
}

const TFieldKind kKinds[] = {
    {"K", [](std::mt19937& r) { return Text(RandomText(r, 20)); }},
    {"5", [](std::mt19937& r) { return Text(RandomText(r, 5)); }},
    {"f", [](std::mt19937& r) { return r() % 4 == 0 ? Empty() : Fixed(r() / 7.0); }},
    {"i", [](std::mt19937& r) { return r() % 4 == 0 ? Empty() : Fixed(static_cast<std::int32_t>(r())); }},
    {"b", [](std::mt19937& r) { return r() % 2 == 0 ? Empty() : Fixed(std::int16_t{1}); }},
    {"s", [](std::mt19937& r) { return r() % 3 == 0 ? Empty() : Heap(RandomText(r, 40)); }},
    {"m", [](std::mt19937& r) { return r() % 3 == 0 ? Empty() : Heap(RandomText(r, 60)); }},
    {"o", [](std::mt19937& r) { return r() % 2 == 0 ? Empty() : Heap(RandomText(r, 90)); }},
};

// A random table of 0 to 600 records over 1 to 5 random fields, sound or
// damaged in one of the ways a file can be.
std::string RandomTable(std::mt19937& random) {
  std::vector<const TFieldKind*> fields(1 + random() % 5);
  for (const TFieldKind*& field : fields) field = &kKinds[random() % std::size(kKinds)];
  const int records = static_cast<int>(random() % 601);
  std::string description;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    description += "XXX.F" + std::to_string(i) + ' ' + fields[i]->Entry + '\x12';
  }
  description += '\x14';
  std::string rows;
  for (int record = 0; record < records; ++record) {
    std::string lengths;
    std::string values;
    for (const TFieldKind* field : fields) {
      const TCell cell = field->Value(random);
      lengths += static_cast<char>(cell.Length);
      values += cell.Bytes;
    }
    rows += lengths + values;
  }
  int declared = records;
  switch (random() % 7) {
    case 0:  // more records declared than the buffer holds
      declared += 1 + static_cast<int>(random() % 5);
      break;
    case 1:  // fewer: the rest is ignored
      declared = records == 0 ? 0 : static_cast<int>(random() % records);
      break;
    case 2:  // cut short anywhere in the records
      if (!rows.empty()) rows.resize(random() % rows.size());
      break;
    case 3:  // one byte of the records changed: a length, a count or a value
      if (!rows.empty()) rows[random() % rows.size()] = static_cast<char>(random() % 256);
      break;
    case 4:  // a negative count: no record is read
      declared = -1 - static_cast<int>(random() % 1000);
      break;
    default:
      break;
  }
  return Finish(Header(declared, static_cast<std::int32_t>(fields.size()), description) + rows);
}

TEST(TIlvarParallelLoad, GivesExactlyWhatThePlainLoadGives) {
  std::mt19937 random(20261219);
  const TIlvarParallel plain{.Workers = 1, .QuickPass = false};
  int damaged = 0;
  int loaded_records = 0;
  for (int round = 0; round < 400; ++round) {
    const std::string bytes = RandomTable(random);
    const bool partial_open = random() % 2 == 0;
    const TLoaded expected = LoadWith(bytes, partial_open, plain);
    // One thread with the quick pass, or several.
    const int workers = static_cast<int>(random() % 6);
    const TIlvarParallel spread{.Workers = workers == 0 ? 1 : workers + 1,
                                .PartRecords = 1 + random() % 9,
                                .ParallelRecords = 0,
                                .RecordsPerWorker = 1};
    const TLoaded got = LoadWith(bytes, partial_open, spread);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(spread.Workers) +
                 " workers, parts of " + std::to_string(spread.PartRecords));
    ASSERT_EQ(got.Loaded, expected.Loaded);
    ASSERT_EQ(got.Message, expected.Message);
    ASSERT_EQ(got.Position, expected.Position);
    ASSERT_EQ(got.Handles, expected.Handles);
    ASSERT_EQ(got.Saved, expected.Saved);
    damaged += expected.Message.empty() ? 0 : 1;
    loaded_records += static_cast<int>(expected.Handles.size());
  }
  // The rounds cover both sound and damaged buffers, with records loaded.
  EXPECT_GT(damaged, 100);
  EXPECT_LT(damaged, 350);
  EXPECT_GT(loaded_records, 20000);
}

TEST(TIlvarParallelLoad, ALargeTableLoadsTheSameOnOneThreadAndOnMany) {
  // Above the size at which a load spreads by default, with heap values, so
  // that every worker allocates and the defaults themselves are used.
  std::mt19937 random(7);
  std::string rows;
  const int records = 200000;
  for (int record = 0; record < records; ++record) {
    const TCell name = Text(RandomText(random, 20));
    const TCell note = random() % 3 == 0 ? Empty() : Heap(RandomText(random, 12));
    const TCell koef = Fixed(random() / 3.0);
    rows += std::string{static_cast<char>(name.Length), static_cast<char>(note.Length),
                        static_cast<char>(koef.Length)} +
            name.Bytes + note.Bytes + koef.Bytes;
  }
  const std::string bytes =
      Finish(Header(records, 3, Description({"XXX.MS K", "XXX.NOTE s", "XXX.KOEF f"})) + rows);
  const TLoaded expected = LoadWith(bytes, false, {.Workers = 1, .QuickPass = false});
  ASSERT_TRUE(expected.Loaded) << expected.Message;
  ASSERT_EQ(expected.Handles.size(), static_cast<std::size_t>(records));
  TIlvarCursor defaults;
  ASSERT_GT(defaults.Parallel.Workers, 0);
  TIlvarParallel spread = defaults.Parallel;
  spread.Workers = std::max(spread.Workers, 2);
  const TLoaded got = LoadWith(bytes, false, spread);
  EXPECT_EQ(got.Message, "");
  EXPECT_EQ(got.Position, expected.Position);
  EXPECT_EQ(got.Handles, expected.Handles);
  EXPECT_EQ(got.Saved, expected.Saved);
}

TEST(TIlvarParallelLoad, AFileWrittenUnderItsImageAfterTheCheckFailsTheLoad) {
  // Another program writes the mapped file while it loads: a record the
  // check passed now declares a float of 255 bytes. The fill reads the
  // lengths again and must not trust it (it would write past the record).
  std::string rows;
  const int records = 3000;
  std::vector<std::size_t> koef_length_at;
  for (int record = 0; record < records; ++record) {
    const TCell name = Text("grade " + std::to_string(record));
    const TCell koef = Fixed(record + 0.5);
    koef_length_at.push_back(rows.size() + 1);
    rows += std::string{static_cast<char>(name.Length), static_cast<char>(koef.Length)} +
            name.Bytes + koef.Bytes;
  }
  const std::string head = Header(records, 2, Description({"XXX.MS K", "XXX.KOEF f"}));
  const std::string bytes = Finish(head + rows);
  testsupport::TScratchDir scratch;
  const std::string path = scratch.File("written.d");
  testsupport::WriteFileBytes(path, bytes);
  plat::TFileImage image(path);
  TIlvarCursor store;
  // One part holds every record, so the check has passed them all before
  // the first is filled.
  store.Parallel = {.Workers = 1, .PartRecords = 4096, .ParallelRecords = 0,
                    .RecordsPerWorker = 1};
  bool written = false;
  store.OnProgress = [&](int) {
    if (written) return;
    written = true;
    plat::TFileStream file(path, plat::fmOpenReadWrite);
    const char length = static_cast<char>(255);
    ASSERT_EQ(::pwrite(file.Handle(), &length, 1,
                       static_cast<off_t>(head.size() + koef_length_at[records - 10])),
              1);
  };
  std::string message;
  EXPECT_EQ(testsupport::ErrorOf([&] { store.LoadFromStream(image, message); }),
            "Cannot read file \"" + path + "\". The file was changed while it was read");
  EXPECT_TRUE(written);
  EXPECT_EQ(store.HandleCount(), 0);
  EXPECT_EQ(store.DescriptorCount(), 0);
}

TEST(TIlvarParallelLoad, AFileCutShortUnderItsImageFailsAsAFileThatCannotBeRead) {
  // The file is mapped whole; another program then cuts it to its first
  // page before the records are read. The load, on one thread or many,
  // reads zeros where the file was lost, and says the file cannot be read
  // and why.
  std::string rows;
  const int records = 50000;
  for (int record = 0; record < records; ++record) {
    const TCell name = Text("grade " + std::to_string(record));
    const TCell koef = Fixed(record + 0.5);
    rows += std::string{static_cast<char>(name.Length), static_cast<char>(koef.Length)} +
            name.Bytes + koef.Bytes;
  }
  const std::string bytes =
      Finish(Header(records, 2, Description({"XXX.MS K", "XXX.KOEF f"})) + rows);
  testsupport::TScratchDir scratch;
  const std::string path = scratch.File("cut.d");
  for (int workers : {1, 4}) {
    testsupport::WriteFileBytes(path, bytes);
    plat::TFileImage image(path);
    ASSERT_EQ(::truncate(path.c_str(), ::sysconf(_SC_PAGESIZE)), 0);
    TIlvarCursor store;
    store.Parallel = {.Workers = workers, .PartRecords = 1000, .ParallelRecords = 0,
                      .RecordsPerWorker = 1};
    std::string message;
    EXPECT_EQ(testsupport::ErrorOf([&] { store.LoadFromStream(image, message); }),
              "Cannot read file \"" + path + "\". The file was made shorter while it was read");
    EXPECT_EQ(store.HandleCount(), 0);
    EXPECT_EQ(store.DescriptorCount(), 0);
  }
}

}  // namespace
}  // namespace ilvar::testing
