// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/DataTypes.h"
#include "dataset/TField.h"
#include "dataset/TFieldDef.h"
#include "platform/Variant.h"

namespace plat {
class TStream;
}

namespace ds {

class TDataSource;

// The dataset framework's base class. A concrete dataset supplies the
// records through the hooks below; the framework keeps a window of record
// buffers over them, moves through them, edits them and tells the data
// sources and links about every change.
//
// The window: BufferCount buffers (as many as the widest data link asks for,
// at least 1) plus a spare used while re-reading; WindowCount of them hold a
// record and ActiveRecord is the current one. The dataset's own cursor is
// kept apart: the framework remembers which slot the cursor stands on and
// puts it back on a slot's record before it reads a neighbour of that slot
// (InternalSetToRecord for bfCurrent and bfInserted, InternalFirst for bfBOF,
// InternalLast for bfEOF).
//
// Errors are database errors with Name() in front ("Table1: ..."). The
// silent abort (plat::EAbort) passes through every operation.
//
// A derived class must call Close() in its destructor: closing frees the
// buffers through its own hooks, which no longer exist in this destructor.
class TDataSet {
 public:
  TDataSet();
  virtual ~TDataSet();
  TDataSet(const TDataSet&) = delete;
  TDataSet& operator=(const TDataSet&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  [[noreturn]] void DatabaseError(const std::string& message) const;

  // ---- Opening and closing
  bool Active() const { return state_ != dsInactive && state_ != dsOpening; }
  // Open: BeforeOpen; InternalOpen; the window sized for the links and
  // filled from the start; dsBrowse; AfterOpen, and AfterScroll when not
  // empty. A failure leaves the dataset closed. Close: BeforeClose;
  // InternalClose (a refusal leaves the dataset open); buffers freed;
  // dsInactive; AfterClose.
  void SetActive(bool value);
  void Open() { SetActive(true); }
  void Close() { SetActive(false); }
  TDataSetState State() const { return state_; }

  // ---- Moving
  // "Cannot perform this operation on a closed dataset" when not active.
  void CheckActive() const;
  void First();
  void Last();
  void Next() { MoveBy(1); }
  void Prior() { MoveBy(-1); }
  // Returns the distance actually moved.
  int MoveBy(int distance);
  bool Bof() const { return bof_; }
  bool Eof() const { return eof_; }
  bool IsEmpty() const { return active_record_ >= window_count_; }
  int RecNo() const { return GetRecNo(); }
  // Moves to a 1-based record number; the dataset's hook (the default does nothing).
  virtual void SetRecNo(int /*value*/) {}
  int RecordCount() const { return GetRecordCount(); }

  // ---- Bookmarks. BookmarkSize is the dataset's (SetBookmarkSize).
  int BookmarkSize() const { return bookmark_size_; }
  // True in browse, edit or insert state on a record read from the dataset.
  bool BookmarkAvailable() const;
  // The active record's bookmark, or empty when none is available.
  TBookmark GetBookmark() const;
  // Does nothing for an empty bookmark. A bookmark the dataset does not
  // find keeps the current record; one that cannot be read fails with
  // "Record not found".
  void GotoBookmark(const TBookmark& bookmark);
  virtual bool BookmarkValid(const TBookmark& bookmark);
  // < 0, 0, > 0; empty bookmarks compare as the dataset says.
  virtual int CompareBookmarks(const TBookmark& b1, const TBookmark& b2);

  // ---- Re-reading. Reads the active record into the spare buffer
  // (gmCurrent, else gmNext, else gmPrior; when all fail the window is
  // emptied) and refills the window around it, keeping the active slot
  // (rmCenter: in the middle). rmExact: a failing gmCurrent is "Record not
  // found".
  void Resync(TResyncMode mode);
  // The cursor no longer stands on any slot's record.
  void CursorPosChanged() { current_record_ = -1; }
  // Puts the cursor back on the active record.
  void UpdateCursorPos();

  // ---- Controls
  // While disabled, no event reaches the links; enabling again tells them
  // the state (when it changed) and "dataset changed".
  void DisableControls();
  void EnableControls();
  bool ControlsDisabled() const { return disable_count_ != 0; }

  // ---- Editing
  // Edit on an empty dataset inserts. "Cannot modify a read-only dataset"
  // when GetCanModify says no.
  virtual void Edit();
  virtual void Insert();
  virtual void Append();
  // Lets the links write pending values, then in dsEdit/dsInsert posts
  // through InternalPost and re-reads. Outside the edit states: "Dataset not
  // in edit or insert mode". A failing InternalPost leaves the state as it
  // was.
  virtual void Post();
  virtual void Cancel();
  // While inserting it cancels; "Cannot perform this operation on an empty
  // dataset" when there is no record.
  virtual void Delete();
  // Insert or append a whole record through InternalAddRecord. Values are
  // given to the fields in order; an Empty variant leaves a field as the new
  // record has it, Null clears it. A failure cancels the new record.
  void InsertRecord(const std::vector<plat::TVariant>& values);
  void AppendRecord(const std::vector<plat::TVariant>& values);
  // Finishes a pending edit: posts a modified record, cancels an unmodified one.
  void CheckBrowseMode();
  // Browse mode, cursor back on the active record, InternalRefresh, re-read.
  void Refresh();
  // Has the links write their pending values. Outside the write states:
  // "Dataset not in edit or insert mode".
  void UpdateRecord();
  bool Modified() const { return modified_; }
  bool CanModify() const { return GetCanModify(); }
  void CheckCanModify() const;

  // ---- Fields
  TFieldDefs& FieldDefs() { return field_defs_; }
  const TFieldDefs& FieldDefs() const { return field_defs_; }
  TFields& Fields() { return fields_; }
  const TFields& Fields() const { return fields_; }
  int FieldCount() const { return fields_.Count(); }
  // Adds a field object made in advance (before opening).
  TField* AddField(std::unique_ptr<TField> field);
  TField* FindField(const std::string& name) const { return fields_.FindField(name); }
  // "Field '%s' not found".
  TField* FieldByName(const std::string& name) const;
  TField* FieldByNumber(int field_no) const { return fields_.FieldByNumber(field_no); }
  // The fields named in a list separated by ";" (blanks around a name are
  // ignored); "Field '%s' not found" for a name that is no field.
  std::vector<TField*> GetFieldList(const std::string& names) const;
  // The value of one field, or an array of the values of several.
  plat::TVariant FieldValues(const std::string& names) const;
  void SetFieldValues(const std::string& names, const plat::TVariant& value);
  // The dataset works with the fields it made from its definitions.
  bool DefaultFields() const { return default_fields_; }
  // Bytes of the calculated area of a record buffer (set by BindFields).
  int CalcFieldsSize() const { return calc_fields_size_; }
  bool AutoCalcFields() const { return auto_calc_fields_; }
  void SetAutoCalcFields(bool value) { auto_calc_fields_ = value; }

  // ---- Filtering and searching (the dataset's own)
  bool Filtered() const { return filtered_; }
  // The dataset's hook; the default stores the value.
  virtual void SetFiltered(bool value) { filtered_ = value; }
  virtual bool Locate(const std::string& key_fields, const plat::TVariant& key_values,
                      TLocateOptions options);
  virtual plat::TVariant Lookup(const std::string& key_fields, const plat::TVariant& key_values,
                                const std::string& result_fields);

  // ---- Field access hooks. GetFieldData gives the native value of a field
  // of the record the state works on (nullptr only asks whether it has one);
  // SetFieldData stores one (nullptr: no value). An override of SetFieldData
  // calls field->Validate(buffer) before it stores and, for a change the
  // controls must see, DataEvent(deFieldChange, field) after.
  virtual bool GetFieldData(TField* field, void* buffer) = 0;
  virtual bool GetFieldData(int field_no, void* buffer);
  virtual void SetFieldData(TField* field, const void* buffer) = 0;
  // A stream over a BLOB field's value, owned by the caller; the default has none.
  virtual std::unique_ptr<plat::TStream> CreateBlobStream(TField* field, TBlobStreamMode mode);
  virtual TUpdateStatus UpdateStatus();
  // The data source this dataset follows (its master's), if any.
  virtual TDataSource* GetDataSource() const { return nullptr; }
  // True when the walk from source through datasets and their own data
  // sources reaches this dataset.
  bool IsLinkedTo(const TDataSource* source) const;

  // ---- Buffers
  TRecordBuffer ActiveBuffer() const;
  // The buffer whose calculated fields are being computed.
  TRecordBuffer CalcBuffer() const { return calc_buffer_; }
  // The spare buffer, free for a dataset's temporary use.
  TRecordBuffer TempBuffer() const;
  // Computes the calculated and lookup fields of a buffer (in dsCalcFields).
  void GetCalcFields(TRecordBuffer buffer);
  // Data events to the links (see TDataEvent for the info).
  void DataEvent(TDataEvent event, std::intptr_t info = 0);

  // ---- Window, as data links see it
  int BufferCount() const { return buffer_count_; }
  int WindowCount() const { return window_count_; }
  int ActiveRecord() const { return active_record_; }

  // ---- Events
  using TDataSetNotifyEvent = std::function<void(TDataSet&)>;
  TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
  TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
  TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
  TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
  TDataSetNotifyEvent OnNewRecord, OnCalcFields;
  std::function<void(TDataSet&, bool& accept)> OnFilterRecord;

 protected:
  // ---- Record hooks, all to be supplied by a concrete dataset.
  virtual TRecordBuffer AllocRecordBuffer() = 0;
  // Frees a buffer and sets it to nullptr.
  virtual void FreeRecordBuffer(TRecordBuffer& buffer) = 0;
  // Reads the current (gmCurrent), next or prior record into buffer and
  // moves the cursor to it; do_check asks for an error instead of grError.
  virtual TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool do_check) = 0;
  virtual void InternalFirst() = 0;
  virtual void InternalLast() = 0;
  virtual void InternalSetToRecord(TRecordBuffer buffer) = 0;
  virtual void InternalGotoBookmark(const std::uint8_t* bookmark) = 0;
  virtual void InternalInitRecord(TRecordBuffer buffer) = 0;
  virtual void GetBookmarkData(TRecordBuffer buffer, std::uint8_t* data) = 0;
  virtual void SetBookmarkData(TRecordBuffer buffer, const std::uint8_t* data) = 0;
  virtual TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) = 0;
  virtual void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag flag) = 0;
  virtual void InternalPost() = 0;
  virtual void InternalDelete() = 0;
  virtual void InternalAddRecord(TRecordBuffer buffer, bool append) = 0;
  // InternalOpen makes the field definitions, creates default fields when
  // DefaultFields() (CreateFields) and binds the fields (BindFields(true)).
  virtual void InternalOpen() = 0;
  virtual void InternalClose() = 0;
  virtual void InternalInitFieldDefs() = 0;
  virtual bool IsCursorOpen() const = 0;

  // ---- Hooks with a default.
  virtual void InternalCancel() {}
  virtual void InternalEdit() {}
  virtual void InternalInsert() {}
  virtual void InternalRefresh() {}
  // Shows an error through the application's exception display.
  virtual void InternalHandleException(const std::exception& error);
  virtual void ClearCalcFields(TRecordBuffer /*buffer*/) {}
  virtual int GetRecordSize() const { return 0; }
  virtual int GetRecordCount() const { return -1; }
  virtual int GetRecNo() const { return -1; }
  virtual bool GetCanModify() const { return true; }

  // ---- Event steps; overrides call these to keep the events.
  virtual void DoBeforeOpen();
  virtual void DoAfterOpen();
  virtual void DoBeforeClose();
  virtual void DoAfterClose();
  virtual void DoBeforeInsert();
  virtual void DoAfterInsert();
  virtual void DoBeforeEdit();
  virtual void DoAfterEdit();
  virtual void DoBeforePost();
  virtual void DoAfterPost();
  virtual void DoBeforeCancel();
  virtual void DoAfterCancel();
  virtual void DoBeforeDelete();
  virtual void DoAfterDelete();
  virtual void DoBeforeScroll();
  virtual void DoAfterScroll();
  virtual void DoOnNewRecord();
  virtual void DoOnCalcFields();

  // ---- Services for concrete datasets.
  void SetBookmarkSize(int size) { bookmark_size_ = size; }
  // Makes a field object for every definition (default fields).
  void CreateFields();
  void DestroyFields();
  // Binding: gives data fields their numbers from the definitions ("Field
  // '%s' not found" when a field has none), calculated and lookup fields
  // their offsets in the calculated area, and the area its size.
  // Unbinding clears the numbers.
  void BindFields(bool binding);
  // A state for the length of one operation; the links hear nothing of it.
  TDataSetState SetTempState(TDataSetState state);
  void RestoreState(TDataSetState state);
  void SetState(TDataSetState state);
  void SetModified(bool value) { modified_ = value; }
  void SetCurrentRecord(int index);
  // Lets OnCalcFields and lookup fields fill the calculated area of buffer.
  virtual void CalculateFields(TRecordBuffer buffer);
  void ClearBuffers();
  bool GetNextRecord();
  bool GetPriorRecord();
  int GetNextRecords();
  int GetPriorRecords();
  void CheckRequiredFields();

 private:
  friend class TDataSource;
  friend class TDataLink;
  friend class TFieldDefs;
  friend class TField;

  void OpenCursor();
  void CloseCursor();
  // The framework's side of a close, after InternalClose.
  void ResetCursor();
  void FreeBuffers();
  void SetBufListSize(int count);
  void SetBufferCount(int count);
  void UpdateBufferCount();
  void ActivateBuffers();
  // Moves the buffer at from to to; the buffers between shift by one.
  void MoveBuffer(int from, int to);
  void InitRecord(TRecordBuffer buffer);
  void BeginInsertAppend();
  void EndInsertAppend();
  void AddRecord(const std::vector<plat::TVariant>& values, bool append);
  void SetFields(const std::vector<plat::TVariant>& values);
  void UpdateCalcFields();
  void AddDataSource(TDataSource* source);
  void RemoveDataSource(TDataSource* source);
  void NotifyLinksOfBufferShift(int delta);
  void FreeFieldBuffers();

  std::string name_;
  TDataSetState state_ = dsInactive;
  TFieldDefs field_defs_;
  TFields fields_;
  std::vector<TDataSource*> data_sources_;

  // The window: buffer_count_ + 1 buffers, the last one the spare.
  std::vector<TRecordBuffer> buffers_;
  int buffer_count_ = 0;
  int window_count_ = 0;
  int active_record_ = 0;
  // The slot the dataset's cursor stands on, -1 when unknown.
  int current_record_ = -1;
  TRecordBuffer calc_buffer_ = nullptr;
  bool bof_ = true;
  bool eof_ = true;
  bool modified_ = false;

  int bookmark_size_ = 0;
  std::vector<std::uint8_t> bookmark_scratch_;
  int calc_fields_size_ = 0;
  bool has_calc_fields_ = false;
  // InternalOpen has succeeded and InternalClose has not run since.
  bool cursor_open_ = false;
  bool default_fields_ = false;
  bool auto_calc_fields_ = true;
  bool filtered_ = false;

  int disable_count_ = 0;
  TDataSetState disable_state_ = dsInactive;
  TDataEvent enable_event_ = deDataSetChange;
};

}  // namespace ds
