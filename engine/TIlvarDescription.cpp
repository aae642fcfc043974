// SPDX-License-Identifier: MIT
#include "engine/TIlvarDescription.h"

#include <algorithm>
#include <cstring>

#include "engine/IlvarConst.h"
#include "engine/IlvarFormat.h"
#include "engine/RecordValues.h"

namespace ilvar {

namespace {

// Copied byte by byte in the machine's own byte order: the one-byte kind among the header's
// numbers means a number need not lie on a four-byte boundary, where a direct int32 store could
// fail.
void PutInt32(char* out, int offset, std::int32_t value) {
  std::memcpy(out + offset, &value, sizeof value);
}

std::int32_t GetInt32(const char* in, int offset) {
  std::int32_t value = 0;
  std::memcpy(&value, in + offset, sizeof value);
  return value;
}

// Type letters of the description other than the SmallStr size letters.
bool FixedTypeOfLetter(char letter, TIlvarFieldType& type) {
  // The match is case-sensitive. A letter not listed leaves `type` unset and returns false, and
  // ParseDescriptionEntry then takes it as a SmallStr size.
  switch (letter) {
    case 'a':
      type = TIlvarFieldType::AutoInc;
      return true;
    case 'b':
      type = TIlvarFieldType::Boolean;
      return true;
    case 'c':
      type = TIlvarFieldType::Currency;
      return true;
    case 'd':
      type = TIlvarFieldType::Date;
      return true;
    case 'e':
      type = TIlvarFieldType::Int64;
      return true;
    case 'f':
      type = TIlvarFieldType::Double;
      return true;
    case 'g':
      type = TIlvarFieldType::Graphic;
      return true;
    case 'i':
      type = TIlvarFieldType::Integer;
      return true;
    case 'l':
      type = TIlvarFieldType::SmallInt;
      return true;
    case 'm':
      type = TIlvarFieldType::Memo;
      return true;
    case 'o':
      type = TIlvarFieldType::BLOB;
      return true;
    case 'r':
      type = TIlvarFieldType::FmtMemo;
      return true;
    case 's':
      type = TIlvarFieldType::String;
      return true;
    case 't':
      type = TIlvarFieldType::DateTime;
      return true;
    case 'v':
      type = TIlvarFieldType::Time;
      return true;
    default:
      return false;
  }
}

// Decimal digits only, no sign, within the 16-bit declared size.
bool ParseSize(std::string_view digits, std::uint16_t& size) {
  // Reached for a String whose letter is followed at once by '~': no digits are left, and that is
  // not the same as a bare letter, which gets the default size.
  if (digits.empty()) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    // Tested after each digit, so `value` is at most 65535 * 10 + 9 = 655359 before a refusal and
    // cannot wrap, however long the digits run.
    if (value > 0xFFFF) return false;
  }
  size = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

// ---- The header

void EncodeHeader(const TTableHeader& header, char* out) {
  PutInt32(out, file::kTotalLengthOffset, header.TotalLength);
  out[file::kKindOffset] = header.Kind;
  PutInt32(out, file::kRecordCountOffset, header.RecordCount);
  PutInt32(out, file::kFieldCountOffset, header.FieldCount);
  PutInt32(out, file::kDescriptionLengthOffset, header.DescriptionLength);
}

// The values come back as stored. Kind, counts and lengths are not checked here, so a caller must
// do that before using them as sizes.
TTableHeader DecodeHeader(const char* in) {
  TTableHeader header;
  header.TotalLength = GetInt32(in, file::kTotalLengthOffset);
  header.Kind = in[file::kKindOffset];
  header.RecordCount = GetInt32(in, file::kRecordCountOffset);
  header.FieldCount = GetInt32(in, file::kFieldCountOffset);
  header.DescriptionLength = GetInt32(in, file::kDescriptionLengthOffset);
  return header;
}

// The description is taken as it stands, end mark included, and its whole size is the declared
// length. RecordCount keeps its default of 0, and `field_count` is not compared with the entries.
std::string EmptyTableImage(std::int32_t field_count, std::string_view description) {
  const auto length = static_cast<std::int32_t>(description.size());
  TTableHeader header;
  header.TotalLength = file::kHeaderSize + length;
  header.Kind = file::kKindTable;
  header.FieldCount = field_count;
  header.DescriptionLength = length;
  std::string bytes(file::kHeaderSize, '\0');
  EncodeHeader(header, bytes.data());
  bytes += description;
  return bytes;
}

// ---- Reading the description

bool ParseDescriptionEntry(std::string_view entry, TIlvarField& field, TDescriptionResult& result) {
  // Set first, so that each plain `return false` below reports damage; only a bad String size
  // changes it.
  result = TDescriptionResult::Damaged;
  // The first space parts the names from the type letter, which is why the writer turns spaces in
  // a name into '_'. In "XXX.City s30" the space is at 8 and the letter at 9. Without a space the
  // name is empty and the letter is the first byte.
  const std::size_t space = entry.find(' ');
  const std::string_view head =
      space == std::string_view::npos ? std::string_view() : entry.substr(0, space);
  const std::size_t letter_at = space == std::string_view::npos ? 0 : space + 1;
  if (letter_at >= entry.size()) return false;
  const char letter = entry[letter_at];
  // A letter below '0' has no size. A '~' letter, or a '~' in the name,
  // would be read back as the start of the default value once written, so
  // such entries cannot be kept and count as damage.
  if (static_cast<unsigned char>(letter) < '0' || letter == file::kTildeMark) return false;
  if (head.find(file::kTildeMark) != std::string_view::npos) return false;

  // "~5~note" gives the default "5" and the extra text "note". After a single '~' everything is
  // extra text. Further marks stay in the extra text, so a default value cannot hold one.
  const std::size_t tilde = entry.find(file::kTildeMark);
  if (tilde != std::string_view::npos) {
    const std::string_view rest = entry.substr(tilde + 1);
    const std::size_t second = rest.find(file::kTildeMark);
    if (second != std::string_view::npos) {
      field.DefaultValue.assign(rest.substr(0, second));
      field.ExtraText.assign(rest.substr(second + 1));
    } else {
      field.ExtraText.assign(rest);
    }
  }

  TIlvarFieldType type;
  if (FixedTypeOfLetter(letter, type)) {
    field.FieldType = type;
    if (type == TIlvarFieldType::String) {
      if (letter_at + 1 == entry.size()) {
        field.Size = file::kDefaultStringSize;
      } else {
        // The checks above keep '~' out of the names and the letter, so `tilde` lies after
        // `letter_at` and the length cannot go below zero. In "XXX.City s30~5~" the mark is at 12,
        // which leaves the two digits "30".
        const std::size_t end = tilde == std::string_view::npos ? entry.size() : tilde;
        if (!ParseSize(entry.substr(letter_at + 1, end - letter_at - 1), field.Size)) {
          // The difference matters to ReadHeader: with partial open an unreadable entry still lets
          // the table open empty, while a damaged one fails the load.
          result = TDescriptionResult::Unreadable;
          return false;
        }
      }
    }
  } else {
    field.FieldType = TIlvarFieldType::SmallStr;
    const unsigned code = static_cast<unsigned char>(letter);
    // The letter itself is the size: '7' gives 7, 'A' (65) gives 10 and 'Z' (90) gives 35. Codes
    // below '0' were refused above, so neither subtraction goes negative.
    field.Size = static_cast<std::uint16_t>(code <= '9' ? code - '0' : code - 55);
  }

  // Only the first mark splits, so later ones stay in the name. An entry without one gets the
  // default origin, and writing that field back adds origin and mark.
  const std::size_t dot = head.find(file::kOriginMark);
  if (dot == std::string_view::npos) {
    field.Origin = file::kDefaultOrigin;
    field.Name.assign(head);
  } else {
    field.Origin.assign(head.substr(0, dot));
    field.Name.assign(head.substr(dot + 1));
  }
  // Needs both type and size, so it comes after they are settled. ParseDescription adds these
  // widths up into offsets, and ScanRecord holds the stored lengths of non-heap fields against
  // them.
  field.DataSize = static_cast<std::uint16_t>(SlotWidth(field.FieldType, field.Size));
  field.Alignment = AlignmentOf(field.FieldType);
  result = TDescriptionResult::Ok;
  return true;
}

// `fields` should come in empty, since offsets restart at 0 while new descriptors are appended.
// Text after the last declared entry, the end mark included, is not looked at.
TDescriptionResult ParseDescription(std::string_view text, std::int32_t field_count,
                                    std::vector<std::unique_ptr<TIlvarField>>& fields,
                                    std::int32_t& record_size, std::string& message) {
  record_size = 0;
  // Every entry takes at least two bytes, so the text bounds the reserve.
  fields.reserve(std::min<std::size_t>(static_cast<std::size_t>(field_count), text.size() / 2 + 1));
  std::size_t position = 0;
  for (std::int32_t i = 0; i < field_count; ++i) {
    // Fewer entries than declared fields: records would be read against
    // descriptors that do not exist.
    const std::size_t separator = position >= text.size()
                                      ? std::string_view::npos
                                      : text.find(file::kEntrySeparator, position);
    // The last entry needs its separator too, and two separators in a row make an empty entry,
    // which counts as damage.
    if (separator == std::string_view::npos || separator == position) {
      message = kMsgDescriptionDamaged;
      return TDescriptionResult::Damaged;
    }
    auto field = std::make_unique<TIlvarField>();
    TDescriptionResult result;
    if (!ParseDescriptionEntry(text.substr(position, separator - position), *field, result)) {
      message =
          result == TDescriptionResult::Damaged ? kMsgDescriptionDamaged : kMsgBufferCorruption;
      return result;
    }
    // Slots lie back to back without padding: widths of 4 and 8 give offsets 0 and 4 and a record
    // size of 12. After a fault `record_size` covers just the fields kept.
    field->Offset = record_size;
    record_size += field->DataSize;
    fields.push_back(std::move(field));
    position = separator + 1;
  }
  return TDescriptionResult::Ok;
}

// ---- Writing the description

void AppendDescriptionEntry(std::string& text, std::string_view origin, std::string_view name,
                            TIlvarFieldType type, int size, std::string_view default_value,
                            std::string_view extra_text) {
  // The order must match what ParseDescriptionEntry splits on. Origin "XXX", name "First Name", a
  // String of 30 and default "0" give "XXX.First_Name s30~0~" and the separator.
  text += origin;
  text += file::kOriginMark;
  text += ReplaceSpaces(name, '_');
  text += ' ';
  text += TypeCodeOf(type, size);
  if (type == TIlvarFieldType::String) text += std::to_string(size);
  // Both marks are written even if one text is empty, because the reader takes what follows a lone
  // '~' as extra text and a default would change places.
  if (!default_value.empty() || !extra_text.empty()) {
    text += file::kTildeMark;
    text += default_value;
    text += file::kTildeMark;
    text += extra_text;
  }
  text += file::kEntrySeparator;
}

// Called once after the last entry and before the text is measured, as the header's description
// length counts this mark too.
void EndDescription(std::string& text) { text += file::kDescriptionEnd; }

}  // namespace ilvar
