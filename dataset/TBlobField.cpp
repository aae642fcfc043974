// SPDX-License-Identifier: MIT
// The BLOB, memo and graphic fields, read and written through the dataset's blob streams.
#include "dataset/TDataSet.h"
#include "dataset/TField.h"
#include "platform/Errors.h"
#include "platform/Format.h"
#include "platform/Stream.h"

namespace ds {

using plat::TVariant;

// ---- TBlobField

TBlobField::TBlobField(std::string field_name) : TBlobField(ftBlob, std::move(field_name)) {}

TBlobField::TBlobField(TFieldType data_type, std::string field_name)
    : TField(data_type, std::move(field_name), 0) {}

TMemoField::TMemoField(std::string field_name, TFieldType data_type)
    : TBlobField(data_type, std::move(field_name)) {}

TGraphicField::TGraphicField(std::string field_name)
    : TBlobField(ftGraphic, std::move(field_name)) {}

namespace {

// CreateBlobStream takes a non-const TField*, so the cast lets const readers and the writers share
// this helper. It dereferences DataSet() directly, which is why every caller runs CheckDataSet
// first.
std::unique_ptr<plat::TStream> OpenBlob(const TField& field, TBlobStreamMode mode) {
  return field.DataSet()->CreateBlobStream(const_cast<TField*>(&field), mode);
}

}  // namespace

// Reads the whole value in one go into a string sized from the stream. No stream gives an empty
// string, just as a zero-length value does.
std::string TBlobField::GetAsString() const {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmRead);
  if (!stream) return {};
  std::string bytes(static_cast<std::size_t>(stream->Size()), '\0');
  // The read asks for the full size, so it has to start at byte 0.
  stream->SetPosition(0);
  stream->ReadBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  return bytes;
}

void TBlobField::SetAsStringImpl(const std::string& value) {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmWrite);
  if (!stream) DatabaseError(plat::Format("Field '%s' cannot be modified", DisplayName().c_str()));
  stream->WriteBuffer(value.data(), static_cast<std::int64_t>(value.size()));
  // Destroying the stream writes the value into the record.
  stream.reset();
}

// Opens a write stream and writes nothing: its destruction on return stores the value, which
// relies on a bmWrite stream starting out empty.
void TBlobField::Clear() {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmWrite);
  if (!stream) DatabaseError(plat::Format("Field '%s' cannot be modified", DisplayName().c_str()));
}

// The copied bytes reach the record when the local stream is destroyed on return, so the source
// must stay readable only during the call.
void TBlobField::LoadFromStream(plat::TStream& source) {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmWrite);
  if (!stream) DatabaseError(plat::Format("Field '%s' cannot be modified", DisplayName().c_str()));
  stream->CopyFrom(source, 0);
}

void TBlobField::SaveToStream(plat::TStream& target) const {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmRead);
  // A missing or empty stream leaves the target untouched.
  if (stream && stream->Size() > 0) target.CopyFrom(*stream, 0);
}

std::int64_t TBlobField::BlobSize() const {
  CheckDataSet();
  std::unique_ptr<plat::TStream> stream = OpenBlob(*this, bmRead);
  return stream ? stream->Size() : 0;
}

// Null is tested first because GetAsString can return an empty string for it, and the variant
// could then not tell null from empty text.
TVariant TBlobField::GetAsVariant() const {
  if (IsNull()) return TVariant::Null();
  return TVariant(GetAsString());
}

void TBlobField::SetVarValue(const TVariant& value) { SetAsString(value.AsString()); }

// Returns a placeholder instead of the content; its letter case shows whether there is a value, so
// a filled memo gives "(MEMO)" and a null one "(Memo)".
std::string TBlobField::GetText(bool /*display_text*/) const {
  std::string name;
  switch (DataType()) {
    case ftMemo:
      name = "MEMO";
      break;
    case ftFmtMemo:
      name = "FMTMEMO";
      break;
    case ftGraphic:
      name = "GRAPHIC";
      break;
    default:
      name = "BLOB";
      break;
  }
  if (IsNull()) {
    // Starts at 1 to keep the first capital. The offset works because the names hold only the
    // letters A to Z.
    for (std::size_t i = 1; i < name.size(); ++i) name[i] = static_cast<char>(name[i] - 'A' + 'a');
  }
  return "(" + name + ")";
}

std::string TMemoField::GetText(bool display_text) const {
  return display_text ? TBlobField::GetText(true) : GetAsString();
}

}  // namespace ds
