// SPDX-License-Identifier: MIT
// Feeds arbitrary bytes to the table reader, strict and lenient, and uses
// what loads: the sanitizers watch every read and free. The same bytes are
// loaded again spread over threads in chunks of two records, with the quick
// pass, and must give what the plain load gave.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/TIlvarCompare.h"
#include "engine/TIlvarCursor.h"
#include "platform/Stream.h"

namespace {

struct TLoad {
  bool Loaded = false;
  std::string Message;
  std::int64_t Position = 0;
  int Handles = 0;
  std::string Written;
};

TLoad Load(const std::uint8_t* data, std::size_t size, bool partial_open,
           const ilvar::TIlvarParallel& plan) {
  plat::TMemoryStream stream;
  stream.WriteBuffer(data, static_cast<std::int64_t>(size));
  stream.SetPosition(0);
  ilvar::TIlvarCursor store;
  store.Parallel = plan;
  store.SetPartialOpen(partial_open);
  TLoad load;
  load.Loaded = store.LoadFromStream(stream, load.Message);
  load.Position = stream.Position();
  load.Handles = store.HandleCount();
  if (store.DescriptorCount() > 0) {
    plat::TMemoryStream out;
    std::string message;
    if (store.WriteToStream(out, message) >= 0) {
      load.Written.assign(reinterpret_cast<const char*>(out.Memory()),
                          static_cast<std::size_t>(out.Size()));
    }
  }
  return load;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool partial_open : {false, true}) {
    const TLoad plain = Load(data, size, partial_open, {.Workers = 1, .QuickPass = false});
    const TLoad spread = Load(data, size, partial_open,
                              {.Workers = 3,
                               .PartRecords = 2,
                               .ParallelRecords = 0,
                               .ParallelLoadRecords = 0,
                               .RecordsPerWorker = 1});
    if (plain.Loaded != spread.Loaded || plain.Message != spread.Message ||
        plain.Position != spread.Position || plain.Handles != spread.Handles ||
        plain.Written != spread.Written) {
      __builtin_trap();
    }
    plat::TMemoryStream stream;
    stream.WriteBuffer(data, static_cast<std::int64_t>(size));
    stream.SetPosition(0);
    ilvar::TIlvarCursor store;
    store.SetPartialOpen(partial_open);
    std::string message;
    if (!store.LoadFromStream(stream, message)) {
      if (store.HandleCount() != 0 || store.DescriptorCount() != 0) __builtin_trap();
      continue;
    }
    if (store.DeclaredFieldCount() != store.DescriptorCount()) __builtin_trap();
    // Every record is compared with the next on every field, copied and
    // measured, so that each value read is also used.
    ilvar::TIlvarSortContext context;
    for (int i = 0; i < store.DescriptorCount(); ++i) {
      context.KeyFields.push_back(store.DescriptorAt(i));
    }
    std::uint8_t* copy = store.AllocRecord();
    for (int i = 0; i < store.HandleCount(); ++i) {
      ilvar::TIlvarRecordHandle* handle = store.HandleAt(i);
      if (i + 1 < store.HandleCount()) {
        ilvar::CompareForSort(*handle, *store.HandleAt(i + 1), context);
      }
      store.CopyRecord(handle->Data, copy);
      store.CalcStoredSize(handle);
    }
    store.FreeRecord(copy);
    store.EstimateSize();
  }
  return 0;
}
