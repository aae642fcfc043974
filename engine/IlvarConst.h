#pragma once

// Every message text of the table engine, in one place. Texts with %s and %d
// are printf formats.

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

}  // namespace ilvar
