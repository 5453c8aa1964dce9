// Result codes: every code the driver and the engine exchange, with its name.
// 0 is success; the high byte groups the codes by kind. The values are fixed by the engine.
#pragma once
#include <cstdint>

using Result = uint16_t;

// X(name, value) for every code.
#define ORVAL_RESULT_CODES(X)        \
  X(ErrNotFound, 0x2103)             \
  X(ErrModuleNotFound, 0x210A)       \
  X(ErrBeginOfTable, 0x2201)         \
  X(ErrEndOfTable, 0x2202)           \
  X(ErrRecordDeleted, 0x2204)        \
  X(ErrNoCurrentRecord, 0x2205)      \
  X(ErrRecordFiltered, 0x2206)       \
  X(ErrBlobPartialRead, 0x2207)      \
  X(ErrMemoFileMissing, 0x220A)      \
  X(ErrHeaderCorrupt, 0x2301)        \
  X(ErrFileCorrupt, 0x2302)          \
  X(ErrMemoCorrupt, 0x2303)          \
  X(ErrRecordSetStale, 0x2304)       \
  X(ErrInconsistent, 0x2305)         \
  X(ErrUnknownIndexFormat, 0x2309)   \
  X(ErrReadFailed, 0x2401)           \
  X(ErrWriteFailed, 0x2402)          \
  X(ErrFileAccess, 0x2405)           \
  X(ErrFileUnusable, 0x2406)         \
  X(ErrNoMemory, 0x2501)             \
  X(ErrRecordTooLong, 0x2505)        \
  X(ErrLockFilesFull, 0x250B)        \
  X(ErrLockHoldersFull, 0x250C)      \
  X(ErrRecordLocksFull, 0x250D)      \
  X(ErrTooManyTags, 0x250F)          \
  X(ErrTooManyFields, 0x2514)        \
  X(ErrLockNestingFull, 0x2515)      \
  X(ErrTooManyBlobs, 0x2516)         \
  X(ErrFieldBlank, 0x260C)           \
  X(ErrInvalidType, 0x2701)          \
  X(ErrInvalidParameter, 0x2702)     \
  X(ErrFileMissing, 0x2704)          \
  X(ErrIndexNotFound, 0x270D)        \
  X(ErrUnknownPhysicalType, 0x2710)  \
  X(ErrFieldTooWide, 0x2711)         \
  X(ErrBadProtection, 0x2714)        \
  X(ErrUserExists, 0x2719)           \
  X(ErrBadPassword, 0x271F)          \
  X(ErrCallbackDeclined, 0x2720)     \
  X(ErrValueDoesNotFit, 0x2723)      \
  X(ErrDifferentTables, 0x2724)      \
  X(ErrBadIndexName, 0x2726)         \
  X(ErrBadIndexDesc, 0x2727)         \
  X(ErrTableNotFound, 0x2728)        \
  X(ErrTableShared, 0x2729)          \
  X(ErrKeyBuildFailed, 0x272A)       \
  X(ErrTagExists, 0x272B)            \
  X(ErrIndexAlreadyOpen, 0x272C)     \
  X(ErrBlobReferenceChanged, 0x272E) \
  X(ErrReopenFailed, 0x272F)         \
  X(ErrRequestRefused, 0x2730)       \
  X(ErrIndexInUse, 0x2733)           \
  X(ErrFieldNotFound, 0x2736)        \
  X(ErrInvalidFileName, 0x2737)      \
  X(ErrBadLanguageDriver, 0x273B)    \
  X(ErrPartialKey, 0x2740)           \
  X(ErrIndexDamaged, 0x2741)         \
  X(ErrFilterNotFound, 0x2742)       \
  X(ErrFilterEmpty, 0x2743)          \
  X(ErrForeignMemo, 0x2748)          \
  X(ErrEntryNotFound, 0x274F)        \
  X(ErrLockedByOther, 0x2801)        \
  X(ErrNotLockOwner, 0x2802)         \
  X(ErrInUse, 0x2803)                \
  X(ErrTableWriteLocked, 0x2805)     \
  X(ErrAlreadyLocked, 0x2807)        \
  X(ErrNotLocked, 0x2808)            \
  X(ErrExclusiveNeeded, 0x280D)      \
  X(ErrKeyOutOfRange, 0x2812)        \
  X(ErrNoFieldRight, 0x2901)         \
  X(ErrNoTableRight, 0x2902)         \
  X(ErrLoginCancelled, 0x2907)       \
  X(ErrNotBlobField, 0x2A01)         \
  X(ErrBlobAlreadyOpen, 0x2A02)      \
  X(ErrBlobNotOpen, 0x2A03)          \
  X(ErrInvalidState, 0x2A04)         \
  X(ErrReadOnlyTable, 0x2A0B)        \
  X(ErrNoActiveOrder, 0x2A0C)        \
  X(ErrFileReadOnly, 0x2A0F)         \
  X(ErrLockNotAvailable, 0x2B01)     \
  X(ErrCannotOpen, 0x2B02)           \
  X(ErrNoWriteAccess, 0x2B05)        \
  X(ErrFileLocked, 0x2B32)           \
  X(ErrBufferTooSmall, 0x2E70)       \
  X(ErrIndexVersion, 0x2F02)         \
  X(ErrMemoVersion, 0x2F05)          \
  X(ErrNotSupported, 0x3001)         \
  X(ErrNotSupportedHere, 0x3002)     \
  X(ErrBadConfigValue, 0x3106)       \
  X(ErrIncompatibleForm, 0x3206)

// The underlying type is fixed to Result, so a function returning Result can return any of these
// names without a cast. ResultOk being 0 is what lets callers write "if (Result r = ...) return
// r;" and treat every other value as a failure. A new code needs one X line in the list and
// nothing here, since both this enum and the switch of ResultCodeName are expanded from that list.
enum : Result {
  ResultOk = 0,
// X(ErrNotFound, 0x2103) becomes "ErrNotFound = 0x2103,". Each value is written out, so reordering
// the list or inserting a line into it changes no existing code.
#define ORVAL_RESULT_ENUM(name, value) name = value,
  ORVAL_RESULT_CODES(ORVAL_RESULT_ENUM)
#undef ORVAL_RESULT_ENUM
};

// The constant name of a code ("ErrNoMemory"), "ResultOk" for 0, or null for an unknown code.
constexpr const char* ResultCodeName(Result code) {
  // An enum accepts two names with one value, but a switch does not accept two equal case labels.
  // Giving a new code a number already taken therefore stops compilation here.
  switch (code) {
    // Success is not part of the X list, so it needs a case of its own.
    case ResultOk: return "ResultOk";
// The # operator turns the name itself into a string literal: ErrNoMemory yields the label "case
// ErrNoMemory" and the text "ErrNoMemory". The literals live as long as the program, so callers
// keep the pointer freely and must not free it.
#define ORVAL_RESULT_CASE(name, value) \
  case name: return #name;
      ORVAL_RESULT_CODES(ORVAL_RESULT_CASE)
#undef ORVAL_RESULT_CASE
  }
  // Reached by a number absent from the list, such as 0x2102. Callers have to test for null before
  // printing the result.
  return nullptr;
}
