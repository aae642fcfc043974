// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "engine/IlvarTypes.h"

namespace ilvar {

// Descriptor of one field of a table: its names, its type and where its
// slot lies in a record data block. Created and owned by the record store.
struct TIlvarField {
  std::string Name;
  // The qualifier before the name in the file's description entry; written
  // back unchanged, read by nothing else.
  std::string Origin = "XXX";
  std::uint16_t DataSize = 0;  // slot width in bytes
  std::uint16_t Size = 0;      // declared characters of SmallStr and String, else 0
  std::int32_t Offset = 0;     // slot offset in the record data block
  TIlvarFieldType FieldType = TIlvarFieldType::Unknown;
  std::uint8_t Alignment = kAlignLeft;
  std::string DefaultValue;
  std::string ExtraText;  // free text after the default value; written back unchanged
};

}  // namespace ilvar
