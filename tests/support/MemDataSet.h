// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/TDataSet.h"
#include "platform/Variant.h"

namespace dstest {

// A dataset over records held in a vector, written for the tests. It
// overrides the framework's hooks the way the engine's dataset does: a record
// buffer is the record's bytes (per column a has-value byte and the native
// value), the calculated area, then a trailer with the record's id (the
// 4-byte bookmark), its row number at reading time and the bookmark flag.
// A new record is posted before the record its bookmark names (at the end
// for an appended one), so that inserts land where the window shows them.
class TMemDataSet : public ds::TDataSet {
 public:
  struct Column {
    std::string name;
    ds::TFieldType type;
    int size = 0;
  };

  explicit TMemDataSet(std::vector<Column> columns);
  ~TMemDataSet() override;

  // Rows behind the framework's back, values in column order (Null for none).
  void AddRow(const std::vector<plat::TVariant>& values);
  void RemoveRow(int index);
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // The value of a column of a stored row, read through the field objects.
  plat::TVariant RowValue(int index, const std::string& field_name);
  int Cursor() const { return cursor_; }
  void SetCursor(int index) { cursor_ = index; }

  // Every GetRecord call that delivered a record.
  std::int64_t records_read = 0;
  // Hook calls of interest, in order ("InternalFirst", "InternalSetToRecord", ...).
  std::vector<std::string> hook_log;
  bool log_hooks = false;
  bool read_only = false;
  std::function<void()> on_internal_open;
  std::function<void()> on_internal_close;
  std::function<void()> on_internal_post;

  using ds::TDataSet::GetFieldData;
  bool GetFieldData(ds::TField* field, void* buffer) override;
  void SetFieldData(ds::TField* field, const void* buffer) override;
  std::unique_ptr<plat::TStream> CreateBlobStream(ds::TField* field,
                                                  ds::TBlobStreamMode mode) override;
  bool BookmarkValid(const ds::TBookmark& bookmark) override;
  int CompareBookmarks(const ds::TBookmark& b1, const ds::TBookmark& b2) override;
  void SetRecNo(int value) override;
  bool Locate(const std::string& key_fields, const plat::TVariant& key_values,
              ds::TLocateOptions options) override;
  plat::TVariant Lookup(const std::string& key_fields, const plat::TVariant& key_values,
                        const std::string& result_fields) override;

  // The slot of a column in a buffer, for the BLOB stream.
  std::uint8_t* ColumnSlot(ds::TRecordBuffer buffer, int field_no) const;
  // The buffer the current state reads and writes.
  ds::TRecordBuffer StateBuffer() const;
  void NotifyFieldChange(ds::TField* field) {
    DataEvent(ds::deFieldChange, reinterpret_cast<std::intptr_t>(field));
  }

 protected:
  ds::TRecordBuffer AllocRecordBuffer() override;
  void FreeRecordBuffer(ds::TRecordBuffer& buffer) override;
  ds::TGetResult GetRecord(ds::TRecordBuffer buffer, ds::TGetMode mode, bool do_check) override;
  void InternalFirst() override;
  void InternalLast() override;
  void InternalSetToRecord(ds::TRecordBuffer buffer) override;
  void InternalGotoBookmark(const std::uint8_t* bookmark) override;
  void InternalInitRecord(ds::TRecordBuffer buffer) override;
  void GetBookmarkData(ds::TRecordBuffer buffer, std::uint8_t* data) override;
  void SetBookmarkData(ds::TRecordBuffer buffer, const std::uint8_t* data) override;
  ds::TBookmarkFlag GetBookmarkFlag(ds::TRecordBuffer buffer) override;
  void SetBookmarkFlag(ds::TRecordBuffer buffer, ds::TBookmarkFlag flag) override;
  void InternalPost() override;
  void InternalDelete() override;
  void InternalAddRecord(ds::TRecordBuffer buffer, bool append) override;
  void InternalOpen() override;
  void InternalClose() override;
  void InternalInitFieldDefs() override;
  bool IsCursorOpen() const override { return open_; }
  void InternalCancel() override;
  void ClearCalcFields(ds::TRecordBuffer buffer) override;
  int GetRecordSize() const override { return record_size_; }
  int GetRecordCount() const override;
  int GetRecNo() const override;
  bool GetCanModify() const override { return !read_only; }

 private:
  struct Row {
    std::int32_t id = 0;
    std::vector<std::uint8_t> data;
    std::vector<std::string> blobs;  // per column; used by BLOB columns only
  };
  struct Trailer {
    std::int32_t id;
    std::int32_t record_number;
    std::uint8_t flag;
  };

  int ColumnWidth(const Column& column) const;
  Trailer* TrailerOf(ds::TRecordBuffer buffer) const;
  void FreeBlobs(ds::TRecordBuffer buffer) const;
  void RowToBuffer(const Row& row, ds::TRecordBuffer buffer) const;
  void BufferToRow(ds::TRecordBuffer buffer, Row& row) const;
  int IndexOfId(std::int32_t id, int hint) const;
  void PostNew(ds::TRecordBuffer buffer, int position);
  void Log(const char* hook) {
    if (log_hooks) hook_log.emplace_back(hook);
  }
  // Scans the rows in dsFilter state; returns the first index where match is true.
  int ScanRows(const std::function<bool()>& match);

  std::vector<Column> columns_;
  std::vector<int> offsets_;
  int record_size_ = 0;
  int buffer_size_ = 0;
  int trailer_offset_ = 0;
  std::vector<Row> rows_;
  std::int32_t next_id_ = 1;
  int cursor_ = -1;
  bool open_ = false;
  const Row* filter_row_ = nullptr;
};

}  // namespace dstest
