// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dataset/DataTypes.h"
#include "platform/DateTime.h"
#include "platform/Variant.h"

namespace plat {
class TStream;
}

namespace ds {

class TDataSet;

// A field object: one column of a dataset as the program and the data-aware
// controls see it. It holds no value; every read goes through the dataset's
// GetFieldData hook and every write through its SetFieldData hook, in the
// native form of the field's type (see TFieldType).
//
// Errors are database errors with the dataset's name in front: a value out
// of range "%s is not a valid value for field '%s'. The allowed range is %s
// to %s"; texts that do not convert fail with the runtime layer's conversion
// errors ("'%s' is not a valid integer value" and the like), variants with
// its variant error "Could not convert variant of type (%s) into type (%s)".
class TField {
 public:
  TField(TFieldType data_type, std::string field_name, int size);
  virtual ~TField();
  TField(const TField&) = delete;
  TField& operator=(const TField&) = delete;

  TDataSet* DataSet() const { return dataset_; }
  const std::string& FieldName() const { return field_name_; }
  void SetFieldName(std::string name) { field_name_ = std::move(name); }
  const std::string& DisplayLabel() const { return display_label_; }
  void SetDisplayLabel(std::string label) { display_label_ = std::move(label); }
  // The display label when set, else the field name.
  const std::string& DisplayName() const;
  TFieldType DataType() const { return data_type_; }
  int Size() const { return size_; }
  void SetSize(int size) { size_ = size; }
  // Bytes of the native value buffer (0 for the BLOB family).
  virtual int DataSize() const;
  // 1-based column number of a data field; -1 for calculated and lookup
  // fields; 0 while the field is not bound.
  int FieldNo() const { return field_no_; }
  TFieldKind FieldKind() const { return field_kind_; }
  void SetFieldKind(TFieldKind kind) { field_kind_ = kind; }
  // Calculated or lookup: the value lives in the record buffer's calculated
  // area at Offset(), one has-value byte followed by the native value.
  bool Calculated() const { return field_kind_ == fkCalculated || field_kind_ == fkLookup; }
  bool Lookup() const { return field_kind_ == fkLookup; }
  int Offset() const { return offset_; }

  bool ReadOnly() const { return read_only_; }
  void SetReadOnly(bool value) { read_only_ = value; }
  bool Required() const { return required_; }
  void SetRequired(bool value) { required_ = value; }
  bool Visible() const { return visible_; }
  void SetVisible(bool value) { visible_ = value; }
  TAlignment Alignment() const { return alignment_; }
  void SetAlignment(TAlignment value) { alignment_ = value; }
  int DisplayWidth() const { return display_width_; }
  void SetDisplayWidth(int value) { display_width_ = value; }
  const std::string& DefaultExpression() const { return default_expression_; }
  void SetDefaultExpression(std::string text) { default_expression_ = std::move(text); }
  // Set by whoever changes the value behind the field's back (a BLOB stream
  // writing back); the framework clears it when a record is posted.
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }

  // Lookup fields: the value of LookupResultField of the LookupDataSet record
  // whose LookupKeyFields equal this dataset's KeyFields.
  TDataSet* LookupDataSet() const { return lookup_dataset_; }
  void SetLookupDataSet(TDataSet* dataset) { lookup_dataset_ = dataset; }
  const std::string& KeyFields() const { return key_fields_; }
  void SetKeyFields(std::string names) { key_fields_ = std::move(names); }
  const std::string& LookupKeyFields() const { return lookup_key_fields_; }
  void SetLookupKeyFields(std::string names) { lookup_key_fields_ = std::move(names); }
  const std::string& LookupResultField() const { return lookup_result_field_; }
  void SetLookupResultField(std::string name) { lookup_result_field_ = std::move(name); }

  // Runs while a new value is validated; reading the field then gives the new value.
  std::function<void(TField&)> OnValidate;
  // Runs after the value changed.
  std::function<void(TField&)> OnChange;
  // Replaces the text forms: (field, text out, display text wanted).
  std::function<void(TField&, std::string&, bool)> OnGetText;
  // Replaces the assignment of a text.
  std::function<void(TField&, const std::string&)> OnSetText;

  bool IsNull() const;
  virtual void Clear();

  std::string AsString() const { return GetAsString(); }
  void SetAsString(const std::string& value) { SetAsStringImpl(value); }
  std::int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(std::int32_t value) { SetAsIntegerImpl(value); }
  std::int64_t AsLargeInt() const { return GetAsLargeInt(); }
  void SetAsLargeInt(std::int64_t value) { SetAsLargeIntImpl(value); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double value) { SetAsFloatImpl(value); }
  double AsCurrency() const { return GetAsFloat(); }
  void SetAsCurrency(double value) { SetAsFloatImpl(value); }
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool value) { SetAsBooleanImpl(value); }
  plat::TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(plat::TDateTime value) { SetAsDateTimeImpl(value); }
  // Null when the field has no value. Assigning Null clears the field.
  plat::TVariant AsVariant() const;
  void SetAsVariant(const plat::TVariant& value);
  plat::TVariant Value() const { return AsVariant(); }
  void SetValue(const plat::TVariant& value) { SetAsVariant(value); }
  // The value as it was before the pending edit, and as it is now, read in
  // the dataset's dsOldValue and dsNewValue states.
  plat::TVariant OldValue() const;
  plat::TVariant NewValue() const;

  // The edit text (what an editor starts from) and the display text.
  std::string Text() const;
  std::string DisplayText() const;
  // Assigns an edit text: OnSetText when assigned, else as AsString.
  void SetText(const std::string& text);

  // Reads the native value into buffer (nullptr only asks whether there is
  // one); false when the field has no value.
  bool GetData(void* buffer) const;
  // Writes a native value; nullptr clears the field.
  void SetData(const void* buffer);
  // Runs OnValidate for a new native value (nullptr for none). A dataset's
  // SetFieldData hook calls it before it stores the value.
  void Validate(const void* buffer);
  // Asks the data-aware controls to focus the control of this field.
  void FocusControl();

  // Raises a database error with the dataset's name in front.
  [[noreturn]] void DatabaseError(const std::string& message) const;

 protected:
  virtual std::string GetAsString() const = 0;
  virtual void SetAsStringImpl(const std::string& value) = 0;
  virtual std::int32_t GetAsInteger() const;
  virtual void SetAsIntegerImpl(std::int32_t value);
  virtual std::int64_t GetAsLargeInt() const;
  virtual void SetAsLargeIntImpl(std::int64_t value);
  virtual double GetAsFloat() const;
  virtual void SetAsFloatImpl(double value);
  virtual bool GetAsBoolean() const;
  virtual void SetAsBooleanImpl(bool value);
  virtual plat::TDateTime GetAsDateTime() const;
  virtual void SetAsDateTimeImpl(plat::TDateTime value);
  // The value of a field that has one.
  virtual plat::TVariant GetAsVariant() const = 0;
  // Assigns a variant that is not Null.
  virtual void SetVarValue(const plat::TVariant& value) = 0;
  // The text forms; the default is AsString for both.
  virtual std::string GetText(bool display_text) const;

  [[noreturn]] void RangeError(const std::string& value, const std::string& min,
                               const std::string& max) const;
  void CheckDataSet() const;

 private:
  friend class TDataSet;
  friend class TFields;

  TDataSet* dataset_ = nullptr;
  std::string field_name_;
  std::string display_label_;
  TFieldType data_type_;
  int size_;
  int field_no_ = 0;
  TFieldKind field_kind_ = fkData;
  int offset_ = 0;
  bool read_only_ = false;
  bool required_ = false;
  bool visible_ = true;
  bool modified_ = false;
  TAlignment alignment_ = taLeftJustify;
  int display_width_ = 10;
  std::string default_expression_;
  TDataSet* lookup_dataset_ = nullptr;
  std::string key_fields_;
  std::string lookup_key_fields_;
  std::string lookup_result_field_;
  // The value under validation, readable through the field while OnValidate runs.
  const void* validate_buffer_ = nullptr;
  bool validating_ = false;
};

// ftString: text of at most Size characters.
class TStringField : public TField {
 public:
  explicit TStringField(std::string field_name = {}, int size = 20);
  int DataSize() const override { return Size() + 1; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringImpl(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  std::int64_t GetAsLargeInt() const override;
  double GetAsFloat() const override;
  bool GetAsBoolean() const override;
  plat::TDateTime GetAsDateTime() const override;
  void SetAsIntegerImpl(std::int32_t value) override;
  void SetAsLargeIntImpl(std::int64_t value) override;
  void SetAsFloatImpl(double value) override;
  void SetAsBooleanImpl(bool value) override;
  void SetAsDateTimeImpl(plat::TDateTime value) override;
  plat::TVariant GetAsVariant() const override;
  void SetVarValue(const plat::TVariant& value) override;
};

// The number fields: right-aligned, with a display format ("0.######",
// "#,##0.00") for the display text and an edit format for the edit text.
class TNumericField : public TField {
 public:
  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(std::string format) { display_format_ = std::move(format); }
  const std::string& EditFormat() const { return edit_format_; }
  void SetEditFormat(std::string format) { edit_format_ = std::move(format); }

 protected:
  TNumericField(TFieldType data_type, std::string field_name);

 private:
  std::string display_format_;
  std::string edit_format_;
};

// ftInteger (and, through the classes below, ftSmallint, ftWord and
// ftAutoInc). Values outside the type's range, or outside MinValue..MaxValue
// when either is set, fail with the range error.
class TIntegerField : public TNumericField {
 public:
  explicit TIntegerField(std::string field_name = {});
  std::int64_t MinValue() const { return min_value_; }
  void SetMinValue(std::int64_t value) { min_value_ = value; }
  std::int64_t MaxValue() const { return max_value_; }
  void SetMaxValue(std::int64_t value) { max_value_ = value; }

 protected:
  TIntegerField(TFieldType data_type, std::string field_name, std::int64_t min_range,
                std::int64_t max_range);
  std::string GetAsString() const override;
  void SetAsStringImpl(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double value) override;
  plat::TVariant GetAsVariant() const override;
  void SetVarValue(const plat::TVariant& value) override;
  std::string GetText(bool display_text) const override;

 private:
  bool ReadValue(std::int64_t& value) const;
  void WriteValue(std::int64_t value);
  std::int64_t min_range_;
  std::int64_t max_range_;
  std::int64_t min_value_ = 0;
  std::int64_t max_value_ = 0;
};

class TSmallintField : public TIntegerField {
 public:
  explicit TSmallintField(std::string field_name = {});
};

class TWordField : public TIntegerField {
 public:
  explicit TWordField(std::string field_name = {});
};

class TAutoIncField : public TIntegerField {
 public:
  explicit TAutoIncField(std::string field_name = {});
};

// ftLargeint.
class TLargeintField : public TNumericField {
 public:
  explicit TLargeintField(std::string field_name = {});
  std::int64_t MinValue() const { return min_value_; }
  void SetMinValue(std::int64_t value) { min_value_ = value; }
  std::int64_t MaxValue() const { return max_value_; }
  void SetMaxValue(std::int64_t value) { max_value_ = value; }

 protected:
  std::string GetAsString() const override;
  void SetAsStringImpl(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double value) override;
  plat::TVariant GetAsVariant() const override;
  void SetVarValue(const plat::TVariant& value) override;
  std::string GetText(bool display_text) const override;

 private:
  std::int64_t min_value_ = 0;
  std::int64_t max_value_ = 0;
};

// ftFloat. The display text follows DisplayFormat when set, else the
// currency form when Currency is set, else the general form with Precision
// (15) significant digits; the edit text follows EditFormat when set, else
// the general form. MinValue..MaxValue limits values when either is set.
class TFloatField : public TNumericField {
 public:
  explicit TFloatField(std::string field_name = {});
  bool Currency() const { return currency_; }
  void SetCurrency(bool value) { currency_ = value; }
  int Precision() const { return precision_; }
  void SetPrecision(int value) { precision_ = value; }
  double MinValue() const { return min_value_; }
  void SetMinValue(double value) { min_value_ = value; }
  double MaxValue() const { return max_value_; }
  void SetMaxValue(double value) { max_value_ = value; }

 protected:
  TFloatField(TFieldType data_type, std::string field_name);
  std::string GetAsString() const override;
  void SetAsStringImpl(const std::string& value) override;
  std::int32_t GetAsInteger() const override;
  void SetAsIntegerImpl(std::int32_t value) override;
  std::int64_t GetAsLargeInt() const override;
  void SetAsLargeIntImpl(std::int64_t value) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double value) override;
  plat::TVariant GetAsVariant() const override;
  void SetVarValue(const plat::TVariant& value) override;
  std::string GetText(bool display_text) const override;

 private:
  bool currency_ = false;
  int precision_ = 15;
  double min_value_ = 0;
  double max_value_ = 0;
};

// ftCurrency: a float field whose Currency is set.
class TCurrencyField : public TFloatField {
 public:
  explicit TCurrencyField(std::string field_name = {});
};

// ftBoolean. Its texts are DisplayValues, "True;False" by default; assigning
// a text takes either word (or its beginning) without regard to case, and
// anything else fails with "'%s' is not a valid boolean value".
class TBooleanField : public TField {
 public:
  explicit TBooleanField(std::string field_name = {});
  const std::string& DisplayValues() const { return display_values_; }
  // "true text;false text".
  void SetDisplayValues(std::string values);

 protected:
  std::string GetAsString() const override;
  void SetAsStringImpl(const std::string& value) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanImpl(bool value) override;
  plat::TVariant GetAsVariant() const override;
  void SetVarValue(const plat::TVariant& value) override;

 private:
  std::string display_values_ = "True;False";
  std::string true_text_ = "True";
  std::string false_text_ = "False";
};

// ftDateTime, and through the classes below ftDate and ftTime. Texts use the
// format settings: the short date format for dates, the long time format for
// times, both for date-times (the time left out at midnight); DisplayFormat,
// when set, gives the display text.
class TDateTimeField : public TField {
 public:
  explicit TDateTimeField(std::string field_name = {});
  const std::string& DisplayFormat() const { return display_format_; }
  void SetDisplayFormat(std::string format) { display_format_ = std::move(format); }

 protected:
  TDateTimeField(TFieldType data_type, std::string field_name);
  std::string GetAsString() const override;
  void SetAsStringImpl(const std::string& value) override;
  double GetAsFloat() const override;
  void SetAsFloatImpl(double value) override;
  plat::TDateTime GetAsDateTime() const override;
  void SetAsDateTimeImpl(plat::TDateTime value) override;
  plat::TVariant GetAsVariant() const override;
  void SetVarValue(const plat::TVariant& value) override;
  std::string GetText(bool display_text) const override;

 private:
  bool ReadValue(plat::TDateTime& value) const;
  std::string display_format_;
};

class TDateField : public TDateTimeField {
 public:
  explicit TDateField(std::string field_name = {});
};

class TTimeField : public TDateTimeField {
 public:
  explicit TTimeField(std::string field_name = {});
};

// ftBlob, and through the classes below the memo and graphic types. Values
// pass through the dataset's CreateBlobStream; the text form of a BLOB is
// its bytes. The display text names the type: "(BLOB)", "(MEMO)",
// "(GRAPHIC)", in lower case after the first letter when there is no value.
class TBlobField : public TField {
 public:
  explicit TBlobField(std::string field_name = {});
  int DataSize() const override { return 0; }
  void Clear() override;
  void LoadFromStream(plat::TStream& stream);
  void SaveToStream(plat::TStream& stream) const;
  std::int64_t BlobSize() const;

 protected:
  TBlobField(TFieldType data_type, std::string field_name);
  std::string GetAsString() const override;
  void SetAsStringImpl(const std::string& value) override;
  plat::TVariant GetAsVariant() const override;
  void SetVarValue(const plat::TVariant& value) override;
  std::string GetText(bool display_text) const override;
};

// ftMemo or ftFmtMemo: a text BLOB whose edit text is the text itself.
class TMemoField : public TBlobField {
 public:
  explicit TMemoField(std::string field_name = {}, TFieldType data_type = ftMemo);

 protected:
  std::string GetText(bool display_text) const override;
};

class TGraphicField : public TBlobField {
 public:
  explicit TGraphicField(std::string field_name = {});
};

// A new field object of the class for a field type (nullptr for ftUnknown).
std::unique_ptr<TField> CreateFieldOfType(TFieldType type, const std::string& name, int size);

// The field objects of a dataset, in order; it owns them.
class TFields {
 public:
  explicit TFields(TDataSet& dataset) : dataset_(dataset) {}
  int Count() const { return static_cast<int>(items_.size()); }
  // Fails with "List index out of bounds (%d)".
  TField* Items(int index) const;
  TField* operator[](int index) const { return Items(index); }
  // By name without regard to case; nullptr when there is none.
  TField* FindField(const std::string& name) const;
  // The field with a 1-based field number, or nullptr.
  TField* FieldByNumber(int field_no) const;
  int IndexOf(const TField* field) const;
  TField* Add(std::unique_ptr<TField> field);
  std::unique_ptr<TField> Remove(TField* field);
  void Clear();

 private:
  TDataSet& dataset_;
  std::vector<std::unique_ptr<TField>> items_;
};

}  // namespace ds
