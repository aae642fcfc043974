// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "dataset/DataTypes.h"
#include "platform/Stream.h"

namespace ds {
class TField;
}

namespace ilvar {

class TIlvarDataset;

// A stream over the value of one BLOB or memo field of the dataset's current
// record. Reading modes start with the value; bmWrite starts empty. Whatever
// is written goes back into the active record buffer when the stream is
// destroyed, and reaches the store when the record is posted.
//
// Creating it for writing fails with "Field '%s' is read only!" on a
// read-only field and with "Table is not in edit or insert mode" outside
// dsEdit and dsInsert (unless the dataset shows no record). A calculated
// BLOB field has no slot: its stream starts empty and writes nothing back.
class TIlvarBlobStream : public plat::TMemoryStream {
 public:
  TIlvarBlobStream(ds::TField* field, ds::TBlobStreamMode mode);
  // Writes back when Modified; an error there is shown, never raised.
  ~TIlvarBlobStream() override;

  std::int64_t Write(const void* buffer, std::int64_t count) override;

  ds::TField* Field = nullptr;
  TIlvarDataset* Dataset = nullptr;
  std::int32_t FieldNo = 0;
  bool Modified = false;

 private:
  bool HasSlot() const;
  void ResetForWrite();
  void LoadValue();
  void WriteBack();
};

}  // namespace ilvar
