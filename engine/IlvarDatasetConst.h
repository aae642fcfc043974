#pragma once

// Message texts and fixed texts of the engine's dataset. Texts with %s and %d
// are printf formats.

namespace ilvar {

inline constexpr const char* kEngineVersion = "IlvarDB Engine v5.8";
// The display format given to float fields that have none of their own.
inline constexpr const char* kFloatDisplayFormat = "0.######";

// Records and buffers.
inline constexpr const char* kMsgNoRecords = "Number of records is equal to 0";
inline constexpr const char* kMsgClonesOpen =
    "Cloned tables are not closed before source dataset is closed!";
inline constexpr const char* kMsgDatasetClosed = "Cannot do this operation on closed dataset";
// A record buffer must fit the 16-bit sizes the dataset keeps.
inline constexpr const char* kMsgRecordTooLarge = "Record is too large to open (%d bytes)";

// Key slots.
inline constexpr const char* kMsgBadKeyFields =
    "There are calc or BLOB fields in list of key fields";

// Field access.
inline constexpr const char* kMsgNotEditing = "Table is not in edit or insert mode";
inline constexpr const char* kMsgCannotEditCalc = "Cannot edit CalcFields";
inline constexpr const char* kMsgFieldReadOnly = "Field '%s' is read only!";
// A BLOB stream grown past what a record slot can count.
inline constexpr const char* kMsgBlobValueTooLarge = "BLOB value is too large";

// Editing a read-only dataset.
inline constexpr const char* kMsgReadOnlyEdit = "Read-only record cannot be changed";
inline constexpr const char* kMsgReadOnlyInsert =
    "You have read only access, you can not add records!";
inline constexpr const char* kMsgReadOnlyDelete = "Read-only record cannot be deleted";

}  // namespace ilvar
