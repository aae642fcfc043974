// SPDX-License-Identifier: MIT
#include "tests/support/MemDataSet.h"

#include <algorithm>
#include <cstring>

#include "platform/DateTime.h"
#include "platform/Errors.h"
#include "platform/Stream.h"

namespace dstest {

using ds::TRecordBuffer;

namespace {

// A BLOB value being read or written; writes go back into the active record
// buffer when the stream is destroyed, as the engine's BLOB stream does.
class TMemBlobStream : public plat::TMemoryStream {
 public:
  // The stream keeps a reference and a pointer, so it must be destroyed while the dataset and
  // field still exist; its destructor uses both.
  TMemBlobStream(TMemDataSet& dataset, ds::TField* field) : dataset_(dataset), field_(field) {}
  ~TMemBlobStream() override {
    if (!modified_) return;
    // The slot is looked up at destruction, not at creation, so the record being edited must still
    // be the active one when the stream goes away.
    std::uint8_t* slot = dataset_.ColumnSlot(dataset_.ActiveBuffer(), field_->FieldNo());
    std::string* old = nullptr;
    // The slot holds a string pointer behind its flag byte. It is copied out with memcpy because
    // the packed layout does not align it.
    std::memcpy(&old, slot + 1, sizeof old);
    delete old;
    // An empty value is stored as a null pointer with a cleared flag, so a BLOB of zero bytes
    // reads back as null.
    std::string* value = Size() > 0 ? new std::string(reinterpret_cast<const char*>(Memory()),
                                                      static_cast<std::size_t>(Size()))
                                    : nullptr;
    slot[0] = value ? 1 : 0;
    std::memcpy(slot + 1, &value, sizeof value);
    field_->SetModified(true);
    dataset_.NotifyFieldChange(field_);
  }
  // Writing zero bytes also counts as a change.
  std::int64_t Write(const void* buffer, std::int64_t count) override {
    modified_ = true;
    return TMemoryStream::Write(buffer, count);
  }
  // Lets a stream opened for writing replace the old value even if nothing is written, which then
  // clears the field.
  void MarkModified() { modified_ = true; }
  // Fills the stream with the stored value; loading is not a change.
  void Load(const std::string& value) {
    // Calls the base Write directly, because the override would mark the stream modified and a
    // plain read would then write back.
    TMemoryStream::Write(value.data(), static_cast<std::int64_t>(value.size()));
    // The write left the position at the end; readers expect to start at the first byte.
    SetPosition(0);
  }

 private:
  TMemDataSet& dataset_;
  ds::TField* field_;
  bool modified_ = false;
};

}  // namespace

// Lays the columns out without padding, a null flag byte followed by the value. A string of size
// 10 and then an integer take 1 + 11 and 1 + 4 bytes, giving offsets 0 and 12 and a record size of
// 17.
TMemDataSet::TMemDataSet(std::vector<Column> columns) : columns_(std::move(columns)) {
  int offset = 0;
  for (const Column& column : columns_) {
    offsets_.push_back(offset);
    offset += 1 + ColumnWidth(column);
  }
  record_size_ = offset;
}

// Closes here because the overrides of this class can no longer be reached once the base
// destructor runs.
TMemDataSet::~TMemDataSet() { Close(); }

// Gives the value bytes without the flag. Strings get one more for the terminating zero and BLOB
// columns hold a pointer. These widths must agree with the sizes AddRow copies, or a value would
// run into the next column.
int TMemDataSet::ColumnWidth(const Column& column) const {
  switch (column.type) {
    case ds::ftString:
      return column.size + 1;
    case ds::ftSmallint:
    case ds::ftWord:
    case ds::ftBoolean:
      return 2;
    case ds::ftInteger:
    case ds::ftAutoInc:
    case ds::ftDate:
    case ds::ftTime:
      return 4;
    case ds::ftBlob:
    case ds::ftMemo:
    case ds::ftFmtMemo:
    case ds::ftGraphic:
      return sizeof(std::string*);
    default:
      return 8;
  }
}

// Matches values to columns by position. Missing trailing values stay null because the row starts
// zeroed, and surplus values are ignored.
void TMemDataSet::AddRow(const std::vector<plat::TVariant>& values) {
  Row row;
  row.id = next_id_++;
  row.data.assign(static_cast<std::size_t>(record_size_), 0);
  row.blobs.resize(columns_.size());
  for (std::size_t c = 0; c < columns_.size() && c < values.size(); ++c) {
    const plat::TVariant& v = values[c];
    // Only Null leaves the flag clear. An Empty variant goes on to be converted, so an integer
    // column stores it as a set 0.
    if (v.IsNull()) continue;
    std::uint8_t* slot = row.data.data() + offsets_[c];
    slot[0] = 1;
    std::uint8_t* p = slot + 1;
    switch (columns_[c].type) {
      case ds::ftString: {
        const std::string text = v.AsString();
        // Text longer than the column is cut: size 10 keeps 10 of 12 bytes. The spare byte in the
        // slot stays zero and ends the string.
        std::memcpy(p, text.data(), std::min<std::size_t>(text.size(), columns_[c].size));
        break;
      }
      case ds::ftSmallint:
      case ds::ftBoolean: {
        const auto n = static_cast<std::int16_t>(
            columns_[c].type == ds::ftBoolean ? (v.AsBoolean() ? -1 : 0) : v.AsInteger());
        std::memcpy(p, &n, sizeof n);
        break;
      }
      case ds::ftWord: {
        const auto n = static_cast<std::uint16_t>(v.AsInteger());
        std::memcpy(p, &n, sizeof n);
        break;
      }
      case ds::ftInteger:
      case ds::ftAutoInc: {
        const std::int32_t n = v.AsInteger();
        std::memcpy(p, &n, sizeof n);
        break;
      }
      case ds::ftLargeint: {
        const std::int64_t n = v.AsInt64();
        std::memcpy(p, &n, sizeof n);
        break;
      }
      case ds::ftDate:
      case ds::ftTime: {
        const plat::TTimeStamp stamp = plat::DateTimeToTimeStamp(v.AsDateTime());
        // A date column keeps the day number and a time column the milliseconds since midnight,
        // each as a 32-bit integer.
        const std::int32_t n = columns_[c].type == ds::ftDate ? stamp.Date : stamp.Time;
        std::memcpy(p, &n, sizeof n);
        break;
      }
      case ds::ftDateTime: {
        const plat::TTimeStamp stamp = plat::DateTimeToTimeStamp(v.AsDateTime());
        // Days and time are joined into one count of milliseconds. The cast comes first so the
        // product is computed as a double, as it would not fit in 32 bits.
        const double n = static_cast<double>(stamp.Date) * plat::kMSecsPerDay + stamp.Time;
        std::memcpy(p, &n, sizeof n);
        break;
      }
      case ds::ftBlob:
      case ds::ftMemo:
      case ds::ftFmtMemo:
      case ds::ftGraphic:
        // The value goes beside the row bytes, and the pointer area of the slot stays zero.
        // Pointers exist only in record buffers.
        row.blobs[c] = v.AsString();
        slot[0] = row.blobs[c].empty() ? 0 : 1;
        break;
      default: {
        const double n = v.AsDouble();
        std::memcpy(p, &n, sizeof n);
        break;
      }
    }
  }
  rows_.push_back(std::move(row));
}

// The index must be an existing row. Neither cursor nor buffers are adjusted, so posting an edit
// of the removed record finds no matching id and raises an error.
void TMemDataSet::RemoveRow(int index) { rows_.erase(rows_.begin() + index); }

// Runs match against one stored row after another and returns the index of the first hit, or -1.
// In the dsFilter state StateBuffer hands out filter_row_, so fields read that row while cursor
// and record buffers stay put.
int TMemDataSet::ScanRows(const std::function<bool()>& match) {
  const ds::TDataSetState saved = SetTempState(ds::dsFilter);
  int found = -1;
  try {
    for (std::size_t i = 0; i < rows_.size() && found < 0; ++i) {
      filter_row_ = &rows_[i];
      if (match()) found = static_cast<int>(i);
    }
  } catch (...) {
    // Without this, a match that throws would leave the dataset in the filter state with a pointer
    // to a row.
    filter_row_ = nullptr;
    RestoreState(saved);
    throw;
  }
  filter_row_ = nullptr;
  RestoreState(saved);
  return found;
}

// Counts the rows offered by ScanRows and reads the field while the wanted one is exposed, as it
// is out of reach after the scan. An index out of range yields an Empty variant.
plat::TVariant TMemDataSet::RowValue(int index, const std::string& field_name) {
  ds::TField* field = FieldByName(field_name);
  plat::TVariant value;
  int seen = 0;
  ScanRows([&] {
    if (seen++ != index) return false;
    value = field->AsVariant();
    return true;
  });
  return value;
}

// The offset is computed in InternalOpen, so buffers have a trailer only from then on.
TMemDataSet::Trailer* TMemDataSet::TrailerOf(TRecordBuffer buffer) const {
  return reinterpret_cast<Trailer*>(buffer + trailer_offset_);
}

// Field numbers start at 1. The result points at the null flag, with the value one byte further
// on.
std::uint8_t* TMemDataSet::ColumnSlot(TRecordBuffer buffer, int field_no) const {
  return buffer + offsets_[static_cast<std::size_t>(field_no - 1)];
}

// The buffer must be zeroed or filled earlier, since whatever is in a BLOB slot is deleted as a
// pointer. Clearing the slot afterwards makes a second call harmless.
void TMemDataSet::FreeBlobs(TRecordBuffer buffer) const {
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!ds::IsBlobType(columns_[c].type)) continue;
    std::uint8_t* slot = buffer + offsets_[c];
    std::string* value = nullptr;
    std::memcpy(&value, slot + 1, sizeof value);
    delete value;
    std::memset(slot, 0, 1 + sizeof value);
  }
}

void TMemDataSet::RowToBuffer(const Row& row, TRecordBuffer buffer) const {
  // Must precede the copy, which would overwrite the old pointers and leak their strings.
  FreeBlobs(buffer);
  std::memcpy(buffer, row.data.data(), static_cast<std::size_t>(record_size_));
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!ds::IsBlobType(columns_[c].type)) continue;
    std::uint8_t* slot = buffer + offsets_[c];
    // The buffer gets its own copy, so freeing or editing it does not touch the row.
    std::string* value = row.blobs[c].empty() ? nullptr : new std::string(row.blobs[c]);
    slot[0] = value ? 1 : 0;
    std::memcpy(slot + 1, &value, sizeof value);
  }
}

void TMemDataSet::BufferToRow(TRecordBuffer buffer, Row& row) const {
  row.data.assign(buffer, buffer + record_size_);
  row.blobs.assign(columns_.size(), std::string());
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    if (!ds::IsBlobType(columns_[c].type)) continue;
    std::uint8_t* slot = row.data.data() + offsets_[c];
    std::string* value = nullptr;
    std::memcpy(&value, slot + 1, sizeof value);
    if (value) row.blobs[c] = *value;
    // The row keeps its own copy; the pointer belongs to the buffer.
    std::memset(slot + 1, 0, sizeof value);
  }
}

// Tries the hinted index first and searches only if another row stands there. A record fetched as
// number 5 hints at index 4; after an earlier row is deleted, the search finds it at 3. A hint of
// -1 always searches.
int TMemDataSet::IndexOfId(std::int32_t id, int hint) const {
  if (hint >= 0 && hint < RowCount() && rows_[static_cast<std::size_t>(hint)].id == id) return hint;
  for (std::size_t i = 0; i < rows_.size(); ++i) {
    if (rows_[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

TRecordBuffer TMemDataSet::AllocRecordBuffer() {
  // The trailing parentheses zero the memory, which FreeBlobs relies on when the buffer is first
  // filled.
  return new std::uint8_t[static_cast<std::size_t>(buffer_size_)]();
}

void TMemDataSet::FreeRecordBuffer(TRecordBuffer& buffer) {
  if (!buffer) return;
  FreeBlobs(buffer);
  delete[] buffer;
  buffer = nullptr;
}

// The cursor ranges from -1, before the first row, to the row count, after the last. With 3 rows,
// gmNext goes from -1 to 0 and gmPrior from 3 to 2. A move that fails leaves both cursor and
// buffer as they were.
ds::TGetResult TMemDataSet::GetRecord(TRecordBuffer buffer, ds::TGetMode mode, bool /*do_check*/) {
  const int count = RowCount();
  if (count == 0) return ds::grEOF;
  switch (mode) {
    case ds::gmCurrent:
      if (cursor_ < 0 || cursor_ >= count) return ds::grError;
      break;
    case ds::gmNext:
      if (cursor_ >= count - 1) return ds::grEOF;
      ++cursor_;
      break;
    case ds::gmPrior:
      if (cursor_ <= 0) return ds::grBOF;
      --cursor_;
      break;
  }
  const Row& row = rows_[static_cast<std::size_t>(cursor_)];
  RowToBuffer(row, buffer);
  Trailer* trailer = TrailerOf(buffer);
  trailer->id = row.id;
  trailer->record_number = cursor_ + 1;
  trailer->flag = ds::bfCurrent;
  ++records_read;
  // Calculated values may depend on the stored ones, so they are computed after the row has been
  // copied.
  GetCalcFields(buffer);
  return ds::grOK;
}

void TMemDataSet::InternalFirst() {
  Log("InternalFirst");
  cursor_ = -1;
}

void TMemDataSet::InternalLast() {
  Log("InternalLast");
  cursor_ = RowCount();
}

// Finds the record by id, as its position may have changed since it was fetched. If the row is
// gone, the cursor stays where it is.
void TMemDataSet::InternalSetToRecord(TRecordBuffer buffer) {
  Log("InternalSetToRecord");
  const Trailer* trailer = TrailerOf(buffer);
  const int index = IndexOfId(trailer->id, trailer->record_number - 1);
  if (index >= 0) cursor_ = index;
}

void TMemDataSet::InternalGotoBookmark(const std::uint8_t* bookmark) {
  std::int32_t id = 0;
  std::memcpy(&id, bookmark, sizeof id);
  const int index = IndexOfId(id, -1);
  if (index >= 0) cursor_ = index;
}

void TMemDataSet::InternalInitRecord(TRecordBuffer buffer) {
  // Has to come before the memset, which would wipe the pointers to strings still owned by the
  // buffer.
  FreeBlobs(buffer);
  std::memset(buffer, 0, static_cast<std::size_t>(buffer_size_));
  Trailer* trailer = TrailerOf(buffer);
  trailer->flag = ds::bfInserted;
  trailer->record_number = -1;
}

// A bookmark is the bare row id, which stays the same when rows are inserted or removed. Its size
// must match the one set in InternalOpen.
void TMemDataSet::GetBookmarkData(TRecordBuffer buffer, std::uint8_t* data) {
  std::memcpy(data, &TrailerOf(buffer)->id, sizeof(std::int32_t));
}

void TMemDataSet::SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* data) {
  std::memcpy(&TrailerOf(buffer)->id, data, sizeof(std::int32_t));
}

ds::TBookmarkFlag TMemDataSet::GetBookmarkFlag(TRecordBuffer buffer) {
  return static_cast<ds::TBookmarkFlag>(TrailerOf(buffer)->flag);
}

void TMemDataSet::SetBookmarkFlag(TRecordBuffer buffer, ds::TBookmarkFlag flag) {
  TrailerOf(buffer)->flag = flag;
}

void TMemDataSet::PostNew(TRecordBuffer buffer, int position) {
  // Brings a cursor before the first row to 0, so inserting into an empty dataset works.
  position = std::clamp(position, 0, RowCount());
  Row row;
  row.id = next_id_++;
  BufferToRow(buffer, row);
  rows_.insert(rows_.begin() + position, std::move(row));
  Trailer* trailer = TrailerOf(buffer);
  // Ties the buffer to the stored row, so that a following edit or bookmark finds it by id.
  trailer->id = rows_[static_cast<std::size_t>(position)].id;
  trailer->flag = ds::bfCurrent;
  trailer->record_number = position + 1;
  cursor_ = position;
}

void TMemDataSet::InternalPost() {
  Log("InternalPost");
  // The hook runs before any row is changed, so an error thrown from it leaves the stored data as
  // it was.
  if (on_internal_post) on_internal_post();
  TRecordBuffer buffer = ActiveBuffer();
  if (State() == ds::dsEdit) {
    const Trailer* trailer = TrailerOf(buffer);
    const int index = IndexOfId(trailer->id, trailer->record_number - 1);
    if (index < 0) DatabaseError("Record is gone");
    BufferToRow(buffer, rows_[static_cast<std::size_t>(index)]);
  } else {
    // The framework has put the cursor on the record the new one stands
    // before (or after the last one for an appended record).
    PostNew(buffer, cursor_);
  }
}

void TMemDataSet::InternalAddRecord(TRecordBuffer buffer, bool append) {
  Log("InternalAddRecord");
  if (append) cursor_ = RowCount();
  PostNew(buffer, cursor_);
}

void TMemDataSet::InternalDelete() {
  Log("InternalDelete");
  if (cursor_ < 0 || cursor_ >= RowCount()) DatabaseError("Record is gone");
  // The cursor keeps its index and so stands on the row that followed, or after the end if the
  // last one was deleted.
  rows_.erase(rows_.begin() + cursor_);
}

// Edits live in the record buffer until they are posted, so there is no stored row to restore.
void TMemDataSet::InternalCancel() { Log("InternalCancel"); }

void TMemDataSet::InternalInitFieldDefs() {
  FieldDefs().BeginUpdate();
  FieldDefs().Clear();
  // ColumnSlot takes field number n to be column n - 1, so the definitions have to follow the
  // column order.
  for (const Column& column : columns_) FieldDefs().Add(column.name, column.type, column.size);
  FieldDefs().EndUpdate();
}

void TMemDataSet::InternalOpen() {
  Log("InternalOpen");
  if (on_internal_open) on_internal_open();
  // Marks the definitions as outdated so that Update builds them again from the columns.
  FieldDefs().SetUpdated(false);
  FieldDefs().Update();
  SetBookmarkSize(sizeof(std::int32_t));
  if (DefaultFields()) CreateFields();
  BindFields(true);
  // The trailer is read in place, so it starts on its own alignment.
  const int align = static_cast<int>(alignof(Trailer));
  // A buffer holds the row bytes, then the calculated fields, then the trailer, rounded up to its
  // alignment. With 17 bytes, no calculated fields and an alignment of 4, (17 + 3) / 4 * 4 puts it
  // at 20. The fields are bound above, before their calculated size is read.
  trailer_offset_ = (record_size_ + CalcFieldsSize() + align - 1) / align * align;
  buffer_size_ = trailer_offset_ + static_cast<int>(sizeof(Trailer));
  cursor_ = -1;
  open_ = true;
}

void TMemDataSet::InternalClose() {
  Log("InternalClose");
  if (on_internal_close) on_internal_close();
  // Undoes InternalOpen in reverse, unbinding the fields before they are destroyed. The rows are
  // kept for the next opening.
  BindFields(false);
  if (DefaultFields()) DestroyFields();
  cursor_ = -1;
  open_ = false;
}

void TMemDataSet::ClearCalcFields(TRecordBuffer buffer) {
  std::memset(buffer + record_size_, 0, static_cast<std::size_t>(CalcFieldsSize()));
}

int TMemDataSet::GetRecordCount() const {
  CheckActive();
  return RowCount();
}

int TMemDataSet::GetRecNo() const {
  CheckActive();
  // While calculated fields are being computed, the record in question is in the calc buffer, not
  // the active one.
  TRecordBuffer buffer = State() == ds::dsCalcFields ? CalcBuffer() : ActiveBuffer();
  if (IsEmpty() && State() != ds::dsInsert) return -1;
  return TrailerOf(buffer)->record_number;
}

void TMemDataSet::SetRecNo(int value) {
  CheckBrowseMode();
  if (value == GetRecNo()) return;
  // The inner max keeps the upper bound at 1 for an empty dataset, since clamp requires a range
  // whose low end is not above its high end.
  value = std::clamp(value, 1, std::max(1, RowCount()));
  DoBeforeScroll();
  cursor_ = value - 1;
  Resync({ds::rmCenter});
  DoAfterScroll();
}

// Picks the bytes the fields work on in the current state. Null means there is no record, which
// GetFieldData reports as a null value. In the filter state it is the stored row itself, which has
// no trailer.
TRecordBuffer TMemDataSet::StateBuffer() const {
  switch (State()) {
    case ds::dsBrowse:
      return IsEmpty() ? nullptr : ActiveBuffer();
    case ds::dsEdit:
    case ds::dsInsert:
    case ds::dsNewValue:
    case ds::dsOldValue:
      return ActiveBuffer();
    case ds::dsCalcFields:
      return CalcBuffer();
    case ds::dsFilter:
      return filter_row_ ? const_cast<std::uint8_t*>(filter_row_->data.data()) : nullptr;
    default:
      return nullptr;
  }
}

// Returns whether the field has a value; a null buffer asks just that. For BLOB fields only the
// presence is reported, and the content comes from CreateBlobStream.
bool TMemDataSet::GetFieldData(ds::TField* field, void* buffer) {
  TRecordBuffer record = StateBuffer();
  if (!record) return false;
  const std::size_t size = static_cast<std::size_t>(field->DataSize());
  if (buffer) std::memset(buffer, 0, size);
  if (field->Calculated()) {
    const std::uint8_t* slot = record + record_size_ + field->Offset();
    if (slot[0] && buffer) std::memcpy(buffer, slot + 1, size);
    return slot[0] != 0;
  }
  const int column = field->FieldNo() - 1;
  const std::uint8_t* slot = ColumnSlot(record, field->FieldNo());
  if (ds::IsBlobType(field->DataType())) {
    if (State() == ds::dsFilter)
      return !filter_row_->blobs[static_cast<std::size_t>(column)].empty();
    return slot[0] != 0;
  }
  if (!slot[0]) return false;
  if (buffer) {
    const std::size_t width =
        static_cast<std::size_t>(ColumnWidth(columns_[static_cast<std::size_t>(column)]));
    std::memcpy(buffer, slot + 1, std::min(size, width));
    // Ends the text even if the field is shorter than the column and the copy was cut.
    if (field->DataType() == ds::ftString) static_cast<char*>(buffer)[size - 1] = 0;
  }
  return true;
}

void TMemDataSet::SetFieldData(ds::TField* field, const void* buffer) {
  const ds::TDataSetState state = State();
  if (state != ds::dsEdit && state != ds::dsInsert && state != ds::dsSetKey &&
      state != ds::dsCalcFields && state != ds::dsFilter && state != ds::dsNewValue)
    DatabaseError("Dataset not in edit mode");
  TRecordBuffer record = StateBuffer();
  const std::size_t size = static_cast<std::size_t>(field->DataSize());
  // Handled before the calc state is rejected below, since this is the path by which calculated
  // fields get their values.
  if (field->Calculated()) {
    std::uint8_t* slot = record + record_size_ + field->Offset();
    slot[0] = buffer ? 1 : 0;
    if (buffer)
      std::memcpy(slot + 1, buffer, size);
    else
      std::memset(slot + 1, 0, size);
    return;
  }
  if (state == ds::dsCalcFields) DatabaseError("Cannot edit CalcFields");
  if (field->ReadOnly())
    DatabaseError(plat::Format("Field '%s' is read only", field->DisplayName().c_str()));
  // Validation comes before the slot is touched, so a rejected value leaves the old one in place.
  field->Validate(buffer);
  std::uint8_t* slot = ColumnSlot(record, field->FieldNo());
  const std::size_t width = static_cast<std::size_t>(
      ColumnWidth(columns_[static_cast<std::size_t>(field->FieldNo() - 1)]));
  slot[0] = buffer ? 1 : 0;
  // Clears the full width so that a shorter value leaves no bytes of the old one behind.
  std::memset(slot + 1, 0, width);
  if (buffer) {
    std::memcpy(slot + 1, buffer, std::min(size, width));
    // The value starts at slot + 1, so slot[width] is its last byte: for size 10 the width is 11
    // and the zero goes into slot[11].
    if (field->DataType() == ds::ftString) slot[width] = 0;
  }
  if (state != ds::dsCalcFields && state != ds::dsFilter && state != ds::dsSetKey)
    NotifyFieldChange(field);
}

std::unique_ptr<plat::TStream> TMemDataSet::CreateBlobStream(ds::TField* field,
                                                             ds::TBlobStreamMode mode) {
  CheckActive();
  auto stream = std::make_unique<TMemBlobStream>(*this, field);
  if (State() == ds::dsFilter) {
    // The stored row keeps its BLOB values apart from its bytes.
    if (filter_row_)
      stream->Load(filter_row_->blobs[static_cast<std::size_t>(field->FieldNo() - 1)]);
    return stream;
  }
  if (IsEmpty() && State() != ds::dsInsert) return stream;
  if (mode != ds::bmRead && State() != ds::dsEdit && State() != ds::dsInsert)
    DatabaseError("Dataset not in edit mode");
  // Write mode starts empty and already marked, so the old value is replaced. Read-write mode goes
  // on and loads the stored value first.
  if (mode == ds::bmWrite) {
    stream->MarkModified();
    return stream;
  }
  TRecordBuffer record = StateBuffer();
  if (!record) return stream;
  std::string* value = nullptr;
  std::memcpy(&value, ColumnSlot(record, field->FieldNo()) + 1, sizeof value);
  if (value) stream->Load(*value);
  return stream;
}

// The size is checked before the id is copied out. A bookmark of a deleted row stays invalid,
// because ids come from a counter that only rises.
bool TMemDataSet::BookmarkValid(const ds::TBookmark& bookmark) {
  if (bookmark.size() != sizeof(std::int32_t)) return false;
  std::int32_t id = 0;
  std::memcpy(&id, bookmark.data(), sizeof id);
  return IndexOfId(id, -1) >= 0;
}

int TMemDataSet::CompareBookmarks(const ds::TBookmark& b1, const ds::TBookmark& b2) {
  // An empty bookmark sorts before one that is set, and two empty ones are equal.
  if (b1.empty() || b2.empty()) return b1.empty() == b2.empty() ? 0 : (b1.empty() ? -1 : 1);
  std::int32_t id1 = 0;
  std::int32_t id2 = 0;
  std::memcpy(&id1, b1.data(), sizeof id1);
  std::memcpy(&id2, b2.data(), sizeof id2);
  return id1 < id2 ? -1 : (id1 > id2 ? 1 : 0);
}

bool TMemDataSet::Locate(const std::string& key_fields, const plat::TVariant& key_values,
                         ds::TLocateOptions /*options*/) {
  CheckBrowseMode();
  const std::vector<ds::TField*> keys = GetFieldList(key_fields);
  const int found = ScanRows([&] {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      // A single value is compared with every key field; an array needs an item for each of them.
      const plat::TVariant& wanted = key_values.IsArray() ? key_values[i] : key_values;
      // Variant equality converts between types, so the text "12" finds an integer 12. A null
      // field matches a wanted Null but not 0.
      if (!(keys[i]->AsVariant() == wanted)) return false;
    }
    return true;
  });
  // A failed search fires no scroll events and leaves the current record alone.
  if (found < 0) return false;
  DoBeforeScroll();
  cursor_ = found;
  Resync({ds::rmExact, ds::rmCenter});
  DoAfterScroll();
  return true;
}

plat::TVariant TMemDataSet::Lookup(const std::string& key_fields, const plat::TVariant& key_values,
                                   const std::string& result_fields) {
  CheckActive();
  const std::vector<ds::TField*> keys = GetFieldList(key_fields);
  plat::TVariant result = plat::TVariant::Null();
  ScanRows([&] {
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const plat::TVariant& wanted = key_values.IsArray() ? key_values[i] : key_values;
      if (!(keys[i]->AsVariant() == wanted)) return false;
    }
    // Read inside the scan, while the fields still show the matching row. The current record does
    // not move, and without a match the result stays Null.
    result = FieldValues(result_fields);
    return true;
  });
  return result;
}

}  // namespace dstest
