// SPDX-License-Identifier: MIT
#pragma once

#include <bit>
#include <cstdint>

// Layout constants of the table file, shared by its reader and writer. The
// header and the field description are encoded and decoded in one place,
// engine/TIlvarDescription.h.
//
//   offset  width  field
//   0       4      TotalLength (int32, the whole buffer; the reader skips it)
//   4       1      Kind: 'S' a table, 'E' an error text to the end of the buffer
//   5       4      RecordCount (int32)
//   9       4      FieldCount (int32; also the length bytes of every record)
//   13      4      DescriptionLength D (int32, below 100000)
//   17      D      entries "Origin.Name T[size][~Default~Extra]" each ended by
//                  0x12, then one 0x14
//   then           optional notes: '*', int16 N, N bytes
//   then           records: FieldCount length bytes, then the non-empty values

// Integers go to the file as the machine holds them, so the machine must be
// little-endian like the file.
static_assert(std::endian::native == std::endian::little);

namespace ilvar::file {

// Offsets of the header fields, in the order they are written.
inline constexpr int kTotalLengthOffset = 0;
inline constexpr int kKindOffset = 4;
inline constexpr int kRecordCountOffset = 5;
inline constexpr int kFieldCountOffset = 9;
inline constexpr int kDescriptionLengthOffset = 13;
inline constexpr int kHeaderSize = 17;
inline constexpr char kKindTable = 'S';
inline constexpr char kKindError = 'E';
inline constexpr char kEntrySeparator = 0x12;
inline constexpr char kDescriptionEnd = 0x14;
inline constexpr char kNotesMark = '*';
// The notes block's mark and its int16 length, ahead of its bytes.
inline constexpr int kNotesPrefixSize = 3;
inline constexpr char kTildeMark = '~';
inline constexpr char kOriginMark = '.';
inline constexpr const char* kDefaultOrigin = "XXX";

inline constexpr std::int32_t kMaxDescriptionLength = 99999;
inline constexpr std::int32_t kMaxStringLength = 8191;
inline constexpr std::int32_t kMaxBlobLength = 1073741823;
inline constexpr std::int32_t kMaxNotesLength = 32767;
inline constexpr int kDefaultStringSize = 100;

// Every heap value is written with L = 4 and a 32-bit count.
inline constexpr int kHeapLengthByte = 4;

// The backup copy of a table file made before a save.
inline constexpr const char* kBackupExtension = ".~d";

}  // namespace ilvar::file
