// The engine's texts for result codes: one short line per code, and a text for each group of
// codes that covers a code without a line of its own.
#include <string>

#include "abi/result_codes.h"
#include "orval/status.h"

namespace orval {
namespace {

// Gives the line for one exact code, or null when the code has none. The texts are literals that
// last as long as the program, so nobody frees them. They are lower-case phrases without a full
// stop, which lets a caller set them after a name and a colon.
const char* CodeText(uint16_t code) {
  // The switch is over a plain integer, so the compiler does not point out a constant that has no
  // case here; such a code quietly gets its group's text. Two constants of equal value would not
  // compile.
  switch (code) {
    // Success has a line as well, so an empty message marks an unknown code and not a call that
    // went well.
    case ResultOk: return "success";
    case ErrNotFound: return "not found";
    case ErrModuleNotFound: return "a module cannot be found or loaded";
    case ErrBeginOfTable: return "at the beginning of the table";
    case ErrEndOfTable: return "at the end of the table";
    // SecurityFile::ListUsers skips an entry that gives this code and goes on to the next, so its
    // callers do not see this text for a gap in the list.
    case ErrRecordDeleted: return "the record is deleted";
    case ErrNoCurrentRecord: return "there is no current record";
    case ErrRecordFiltered: return "the record is outside the filter";
    case ErrBlobPartialRead: return "the value ended before the bytes asked for";
    case ErrMemoFileMissing: return "the memo file is missing";
    case ErrHeaderCorrupt: return "the file header is damaged";
    case ErrFileCorrupt: return "the file is damaged";
    case ErrMemoCorrupt: return "the memo file is damaged";
    case ErrRecordSetStale: return "the record set is out of date";
    case ErrInconsistent: return "the operation was cancelled and left the data out of date";
    case ErrUnknownIndexFormat: return "the index file is of an unknown format";
    case ErrReadFailed: return "a read failed";
    case ErrWriteFailed: return "a write failed";
    case ErrFileAccess: return "access to the file is refused";
    case ErrFileUnusable: return "the file failed earlier and cannot be used";
    case ErrNoMemory: return "not enough memory";
    case ErrRecordTooLong: return "the record is too long";
    case ErrLockFilesFull: return "too many files are locked";
    case ErrLockHoldersFull: return "too many holders of locks on one file";
    case ErrRecordLocksFull: return "too many record locks";
    case ErrTooManyTags: return "too many tags in the index file";
    case ErrTooManyFields: return "too many fields";
    case ErrLockNestingFull: return "locks are nested too deeply";
    case ErrTooManyBlobs: return "too many open memo values";
    case ErrFieldBlank: return "the field is blank";
    case ErrInvalidType: return "the type is not valid";
    case ErrInvalidParameter: return "a parameter is not valid";
    case ErrFileMissing: return "the file is missing";
    case ErrIndexNotFound: return "the index cannot be found";
    case ErrUnknownPhysicalType: return "the field type is unknown or not offered at the table's level";
    case ErrFieldTooWide: return "the field's name, width or decimals are not valid";
    case ErrBadProtection: return "the table's protection is not valid";
    case ErrUserExists: return "the user exists already";
    // SecurityFile::ListUsers takes this code from the driver as the end of the entries, not as a
    // failure.
    case ErrBadPassword: return "the password is wrong";
    case ErrCallbackDeclined: return "the application declined the request";
    case ErrValueDoesNotFit: return "the value does not fit the field";
    case ErrDifferentTables: return "the cursors are on different tables";
    case ErrBadIndexName: return "the index name is not valid";
    case ErrBadIndexDesc: return "the index description is not valid";
    case ErrTableNotFound: return "the table cannot be found";
    case ErrTableShared: return "the table is in use by others";
    case ErrKeyBuildFailed: return "an index key cannot be built";
    case ErrTagExists: return "the tag exists already";
    case ErrIndexAlreadyOpen: return "the index is open already";
    case ErrBlobReferenceChanged: return "the memo value was changed elsewhere";
    case ErrReopenFailed: return "the file cannot be opened again";
    case ErrRequestRefused: return "the request is refused";
    case ErrIndexInUse: return "the index is in use";
    case ErrFieldNotFound: return "the field cannot be found";
    case ErrInvalidFileName: return "the file name is not valid";
    case ErrBadLanguageDriver: return "the language driver cannot be used";
    case ErrPartialKey: return "the key is incomplete";
    case ErrIndexDamaged: return "the index is damaged";
    case ErrFilterNotFound: return "the filter cannot be found";
    case ErrFilterEmpty: return "the filter has neither an expression nor a callback";
    case ErrForeignMemo: return "the memo file is of another kind";
    case ErrEntryNotFound: return "an engine service is missing";
    case ErrLockedByOther: return "locked by another user";
    case ErrNotLockOwner: return "the lock belongs to another user";
    case ErrInUse: return "in use by another program";
    case ErrTableWriteLocked: return "the table is locked for writing by another user";
    case ErrAlreadyLocked: return "locked already";
    case ErrNotLocked: return "not locked";
    case ErrExclusiveNeeded: return "the table must be open exclusively";
    case ErrKeyOutOfRange: return "the key is outside the range";
    case ErrNoFieldRight: return "no right to the field";
    case ErrNoTableRight: return "no right to the table";
    case ErrLoginCancelled: return "the login was cancelled";
    case ErrNotBlobField: return "the field holds no memo value";
    case ErrBlobAlreadyOpen: return "the memo value is open already";
    case ErrBlobNotOpen: return "the memo value is not open";
    case ErrInvalidState: return "not possible in the current state";
    case ErrReadOnlyTable: return "the table is read-only";
    case ErrNoActiveOrder: return "no index order is active";
    case ErrFileReadOnly: return "the file is read-only";
    case ErrLockNotAvailable: return "locking is not available";
    case ErrCannotOpen: return "the file cannot be opened";
    // The same words as for ErrFileAccess: only the code tells the two apart.
    case ErrNoWriteAccess: return "access to the file is refused";
    case ErrFileLocked: return "the file is held by another program";
    case ErrBufferTooSmall: return "the buffer is too small";
    case ErrIndexVersion: return "the index was written by an incompatible version";
    case ErrMemoVersion: return "the memo file was written by an incompatible version";
    case ErrNotSupported: return "not supported";
    case ErrNotSupportedHere: return "not supported here";
    case ErrBadConfigValue: return "a configuration value is not valid";
    case ErrIncompatibleForm: return "the forms are incompatible";
  }
  // Null rather than an empty text, so that ResultMessage can tell that it has to try the group.
  return nullptr;
}

// Takes the high byte of the code as its group, so the low byte plays no part: 0x2A05 and 0x2AFF
// both shift down to 0x2A and get the same text. It does not know which codes have a line of their
// own, so it has to be asked second.
const char* GroupText(uint16_t code) {
  switch (code >> 8) {
    case 0x21: return "not found";
    case 0x22: return "no such record or value";
    case 0x23: return "the data are damaged";
    case 0x24: return "an input or output failed";
    case 0x25: return "a limit was reached";
    case 0x26: return "the value is blank";
    case 0x27: return "the request is not valid";
    case 0x28: return "locked";
    case 0x29: return "no right";
    case 0x2A: return "not possible in the current state";
    case 0x2B: return "a file operation failed";
    // 0x2C and 0x2D have no case, so a code from 0x2C00 to 0x2DFF without a line of its own ends
    // up with no text.
    case 0x2E: return "the buffer is too small";
    case 0x2F: return "incompatible version";
    case 0x30: return "not supported";
    case 0x31: return "the configuration is not valid";
    case 0x32: return "incompatible";
  }
  // Codes below 0x2100 and from 0x3300 up come here too.
  return nullptr;
}

}  // namespace

// Tries the exact line first, then the group, and gives an empty string when neither knows the
// code. Several codes share a text, so a caller should decide by the code and use the message for
// display only.
std::string ResultMessage(Code code) {
  const char* text = CodeText(static_cast<Result>(code));
  if (!text) text = GroupText(static_cast<Result>(code));
  // A std::string must not be built from a null pointer, so null becomes an empty text here.
  return text ? text : "";
}

}  // namespace orval
