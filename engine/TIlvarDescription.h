// SPDX-License-Identifier: MIT
#pragma once

// The table header and the field description after it: their one encoder
// and decoder, used by the reader, the writer and whatever builds a header
// of its own (an empty table, a layout probe).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/IlvarTypes.h"
#include "engine/TIlvarField.h"

namespace ilvar {

// The five fields of the header, as the file holds them.
struct TTableHeader {
  std::int32_t TotalLength = 0;
  char Kind = 0;
  std::int32_t RecordCount = 0;
  std::int32_t FieldCount = 0;
  std::int32_t DescriptionLength = 0;
};

// Writes the header into the file::kHeaderSize bytes at `out`.
void EncodeHeader(const TTableHeader& header, char* out);
// Reads the header from the file::kHeaderSize bytes at `in`.
TTableHeader DecodeHeader(const char* in);

// A table buffer of no records: the header, then `description`. The store
// reads its descriptors from it.
std::string EmptyTableImage(std::int32_t field_count, std::string_view description);

// How a description that cannot be read fails. Damaged: the entries do not
// describe the declared fields ("description damaged"); Unreadable: an
// entry's bytes are not what the format allows (buffer corruption).
enum class TDescriptionResult : std::uint8_t { Ok, Damaged, Unreadable };

// Reads one entry "Origin.Name T[size][~Default~Extra]" (without its
// separator) into `field`: names, type, size, default value and extra text,
// slot width and alignment. False with `result` saying how it failed.
bool ParseDescriptionEntry(std::string_view entry, TIlvarField& field, TDescriptionResult& result);

// Reads `field_count` entries from `text` into `fields`, each placed after
// the one before it in the record; `record_size` is their total width.
// Fields read before a fault stay in `fields`; `message` tells the fault.
TDescriptionResult ParseDescription(std::string_view text, std::int32_t field_count,
                                    std::vector<std::unique_ptr<TIlvarField>>& fields,
                                    std::int32_t& record_size, std::string& message);

// Appends the entry of one field, its separator included. Spaces in the
// name are written as '_'; the declared size follows a String's letter;
// "~Default~Extra" is written when either is not empty.
void AppendDescriptionEntry(std::string& text, std::string_view origin, std::string_view name,
                            TIlvarFieldType type, int size, std::string_view default_value = {},
                            std::string_view extra_text = {});
// Appends the end mark after the last entry.
void EndDescription(std::string& text);

}  // namespace ilvar
