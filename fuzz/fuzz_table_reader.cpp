// Feeds arbitrary bytes to the table reader, strict and lenient, and uses
// what loads: the sanitizers watch every read and free.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/TIlvarCompare.h"
#include "engine/TIlvarCursor.h"
#include "platform/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  for (bool partial_open : {false, true}) {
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
