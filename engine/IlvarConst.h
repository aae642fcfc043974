// SPDX-License-Identifier: MIT
#pragma once

// Every message text and fixed text of the table engine, in one place. Texts
// with %s and %d are printf formats.

namespace ilvar {

// Record store.
inline constexpr const char* kMsgRecordNotFound = "Record is not found";
inline constexpr const char* kMsgRecordDeleted = "Record has been deleted";

// Reading a table buffer.
inline constexpr const char* kMsgBufferCorruption = "Buffer structure corruption!";
inline constexpr const char* kMsgDescriptionDamaged =
    "Error in buffer structure (field description section)";
inline constexpr const char* kMsgFieldWrongLength = "Field '%s' has wrong length %d in record %d";
inline constexpr const char* kMsgStringWrongLength =
    "String field '%s' has wrong length %d in record %d";
inline constexpr const char* kMsgBlobWrongLength =
    "BLOB field '%s' has wrong length %d in record %d";
inline constexpr const char* kMsgUnexpectedEnd = "Unexpected end of buffer";
inline constexpr const char* kMsgRecordCountMismatch =
    "Number of records read (%d) does not match declared record count (%d)";

// Writing a table buffer: values the file cannot carry refuse the save
// rather than produce a file the reader would refuse.
inline constexpr const char* kMsgStringTooLong =
    "String field '%s' is too long to save (%d characters) in record %d";
inline constexpr const char* kMsgBlobTooLong =
    "BLOB field '%s' is too long to save (%d bytes) in record %d";
inline constexpr const char* kMsgDescriptionTooLong =
    "Field description is too long to save (%d bytes)";
inline constexpr const char* kMsgNotesTooLong = "File notes are too long to save (%d bytes)";
inline constexpr const char* kMsgTableTooLarge = "Table is too large to save (%lld bytes)";

// Prefixes the dataset and table components put before a store's message.
inline constexpr const char* kMsgErrorOpeningTable = "Error opening table: ";
inline constexpr const char* kMsgErrorSavingRecord = "Error saving record: ";
inline constexpr const char* kMsgErrorSavingNewRecord = "Error saving new record: ";
inline constexpr const char* kMsgErrorDeletingRecord = "Error deleting record: ";

// ---- The dataset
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

// Master-detail.
inline constexpr const char* kMsgCircularDataLink = "Circular data link";
inline constexpr const char* kMsgMasterNotIlvar =
    "Use only TIlvarDataset descendants for master-detail relationship";

// Editing a read-only dataset.
inline constexpr const char* kMsgReadOnlyEdit = "Read-only record cannot be changed";
inline constexpr const char* kMsgReadOnlyInsert =
    "You have read only access, you can not add records!";
inline constexpr const char* kMsgReadOnlyDelete = "Read-only record cannot be deleted";

// ---- The table component
inline constexpr const char* kMsgNoFieldDescriptions =
    "Error creating table (no field descriptions)";
inline constexpr const char* kMsgErrorOpeningFile = "Error opening file %s";
inline constexpr const char* kMsgOutOfMemoryOpening = "Not enough memory to open file %s";
inline constexpr const char* kMsgCloneNotActive = "Cloned table is not active!";
inline constexpr const char* kMsgNoLoadStream = "Loading stream is not assigned";
// A clone reads its source's store; loading into it would replace the
// source's records under the source.
inline constexpr const char* kMsgCloneCannotLoad = "A cloned table cannot load records of its own";
// Loading under the record buffers of an open table would leave them
// described by another store.
inline constexpr const char* kMsgLoadIntoOpenTable = "Cannot load records into an open table";
// A refresh would otherwise read records of another layout into buffers made
// for this one.
inline constexpr const char* kMsgStructureChanged =
    "The structure of table %s has changed; close and open the table again";

}  // namespace ilvar
