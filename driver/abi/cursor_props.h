// The records a cursor fills for the engine and its property identifiers: the 286-byte
// cursor-properties record, the field-origin record, the record properties of a read, and
// the ids GetProp and SetProp know.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct CursorProps {
  char tableName[128];
  uint16_t pathLength;
  char driverType[32];  // "VELLO"
  uint16_t fieldCount;
  uint16_t recordSize;
  uint16_t bufferSize;
  uint16_t keyLayout;  // filled by the cursor adapter
  uint16_t orderCount;
  uint16_t validityChecks;   // 0: the file object keeps none
  uint16_t referenceChecks;  // 0: the file object keeps none
  uint16_t bookmarkSize;     // filled by the cursor adapter
  uint16_t bookmarkStable;   // filled by the cursor adapter: 1, a bookmark stays valid
  uint16_t openMode;
  uint16_t shareMode;
  uint16_t orderActive;      // filled by the cursor adapter
  uint16_t sequenceNumbers;  // 0: records carry none
  uint16_t softDelete;       // 1: deleted records stay in the table, marked
  uint16_t includeDeleted;
  uint16_t engineWord192;
  uint16_t translationMode;
  uint16_t restructureVersion;  // 0: the file object keeps none
  uint16_t unidirectional;      // 0: the cursor moves both ways
  uint16_t accessRights;        // kAllAccessRights
  uint16_t tableRights;         // kTableRight... bits
  uint16_t engineWords204[2];
  uint16_t isProtected;
  uint16_t tableLevel;
  char languageDriver[32];
  uint16_t fieldMapSet;
  uint16_t engineWords246[2];
  uint16_t filterCount;
  uint16_t temporary;
  uint8_t rest[32];
};
#pragma pack(pop)
static_assert(sizeof(CursorProps) == 286);
static_assert(offsetof(CursorProps, pathLength) == 128);
static_assert(offsetof(CursorProps, driverType) == 130);
static_assert(offsetof(CursorProps, fieldCount) == 162);
static_assert(offsetof(CursorProps, recordSize) == 164);
static_assert(offsetof(CursorProps, bufferSize) == 166);
static_assert(offsetof(CursorProps, keyLayout) == 168);
static_assert(offsetof(CursorProps, orderCount) == 170);
static_assert(offsetof(CursorProps, validityChecks) == 172);
static_assert(offsetof(CursorProps, referenceChecks) == 174);
static_assert(offsetof(CursorProps, bookmarkSize) == 176);
static_assert(offsetof(CursorProps, bookmarkStable) == 178);
static_assert(offsetof(CursorProps, openMode) == 180);
static_assert(offsetof(CursorProps, shareMode) == 182);
static_assert(offsetof(CursorProps, orderActive) == 184);
static_assert(offsetof(CursorProps, sequenceNumbers) == 186);
static_assert(offsetof(CursorProps, softDelete) == 188);
static_assert(offsetof(CursorProps, includeDeleted) == 190);
static_assert(offsetof(CursorProps, translationMode) == 194);
static_assert(offsetof(CursorProps, restructureVersion) == 196);
static_assert(offsetof(CursorProps, unidirectional) == 198);
static_assert(offsetof(CursorProps, accessRights) == 200);
static_assert(offsetof(CursorProps, tableRights) == 202);
static_assert(offsetof(CursorProps, isProtected) == 208);
static_assert(offsetof(CursorProps, tableLevel) == 210);
static_assert(offsetof(CursorProps, languageDriver) == 212);
static_assert(offsetof(CursorProps, fieldMapSet) == 244);
static_assert(offsetof(CursorProps, filterCount) == 250);
static_assert(offsetof(CursorProps, temporary) == 252);

// The rights words of the record: every access right (as a field right of 31 in a protection
// record), and the cursor's table rights, one bit each; all four on every table whose user
// lacks none.
constexpr uint16_t kAllAccessRights = 31;
constexpr uint16_t kTableRightInsert = 1;
constexpr uint16_t kTableRightModify = 2;
constexpr uint16_t kTableRightDelete = 4;
constexpr uint16_t kTableRightRead = 8;
constexpr uint16_t kAllTableRights = 15;

// The field-origin record (GetFieldOrigin).
#pragma pack(push, 1)
struct FieldOrigin {
  char fieldName[32];
  char tableName[128];
  char driverType[32];
  char languageDriver[32];
  uint16_t isBlob;  // 1 when the field's logical type is 3
};
#pragma pack(pop)
static_assert(sizeof(FieldOrigin) == 226);
static_assert(offsetof(FieldOrigin, tableName) == 32);
static_assert(offsetof(FieldOrigin, driverType) == 160);
static_assert(offsetof(FieldOrigin, languageDriver) == 192);
static_assert(offsetof(FieldOrigin, isBlob) == 224);

constexpr char kDriverTypeName[] = "VELLO";

// Property identifiers.
constexpr uint32_t kPropTableName = 0x00050001;          // 82 bytes
constexpr uint32_t kPropTableType = 0x00050002;          // 32 bytes: "VELLO3", "VELLO4", "VELLO5"
constexpr uint32_t kPropTableLevel = 0x00050003;         // 2
constexpr uint32_t kPropFullPath = 0x00050004;           // 82 (here: the path's length + 1, at least 82)
constexpr uint32_t kPropTranslationMode = 0x00050005;    // 2
constexpr uint32_t kPropReserved6 = 0x00050006;          // 2, always 0
constexpr uint32_t kPropReserved7 = 0x00050007;          // 2, always 0
constexpr uint32_t kPropLastUpdate = 0x00050008;         // 8: the engine's date-time
constexpr uint32_t kPropSoftDelete = 0x00050009;         // 2
constexpr uint32_t kPropLanguageDriver = 0x0005000A;     // 32
constexpr uint32_t kPropCursorName = 0x0005000B;         // 32
constexpr uint32_t kPropCallbackFilter = 0x02050001;     // 2
constexpr uint32_t kPropShareMode = 0x02050002;          // 2
constexpr uint32_t kPropSuppressLockStamp = 0xFF050002;  // 2
constexpr uint32_t kPropFilterPlans = 0xFF050003;        // a FilterPlanRecord per filter, in list order
constexpr uint32_t kPropFilterRanges = 0xFF050004;       // a FilterRangeRecord per range of those sets

// How one filter of a cursor is answered (kPropFilterPlans, read only).
#pragma pack(push, 1)
struct FilterPlanRecord {
  uintptr_t handle;  // the filter's handle
  uint16_t id;
  uint16_t active;
  uint16_t hasCode;      // 1: the engine's filter code evaluates it
  uint16_t hasCallback;  // 1: a client callback evaluates it where no code does
  uint16_t setState;     // 0 no record set, 1 an exact set, 3 a superset
  uint16_t rangeCount;   // index ranges that filled the set
  uint32_t setRecords;   // records in the set
};
#pragma pack(pop)
static_assert(sizeof(FilterPlanRecord) == sizeof(uintptr_t) + 16);

// One index range that filled a filter's set (kPropFilterRanges, read only): the filters in
// list order, each one's ranges in the order they were scanned, at most kMaxFilterRangeRecords
// in all. The set is the intersection of the positive ranges and of the complements of the
// negated groups (a group ends at its endOfGroup range).
constexpr uint16_t kMaxFilterRangeRecords = 100;
constexpr uint16_t kFilterRangeKeySize = 100;
constexpr uint16_t kFilterRangeDecimalSize = 48;
#pragma pack(push, 1)
struct FilterRangeRecord {
  uintptr_t handle;       // the filter's handle
  char indexPath[128];    // the index file, NUL-terminated
  char tagName[32];       // the tag of an MDX file, empty for an NDX file
  uint16_t keyType;       // kKeyCharacter, kKeyDouble or kKeyBcd
  uint16_t dateKeys;      // the key is a date field: doubles are day numbers
  uint16_t keyLength;     // bytes of a bound that are compared
  uint16_t tagKeyLength;  // of the tag's keys: a shorter character bound compares a prefix
  uint16_t negated;
  uint16_t endOfGroup;
  uint16_t hasLow;
  uint16_t includeLow;
  uint16_t hasHigh;
  uint16_t includeHigh;
  uint8_t low[kFilterRangeKeySize];
  uint8_t high[kFilterRangeKeySize];
  char lowDecimal[kFilterRangeDecimalSize];  // kKeyBcd bounds as decimal text, else empty
  char highDecimal[kFilterRangeDecimalSize];
};
#pragma pack(pop)
static_assert(kMaxFilterRangeRecords * sizeof(FilterRangeRecord) <= 0xFFFF, "the property's size is a word");

// The engine's record properties, filled by the movement operations that take one.
#pragma pack(push, 1)
struct RecordProps {
  uint32_t sequence;  // 0
  uint32_t recNo;     // the record read
  uint16_t status;    // 0
  uint16_t reserved;  // 0
  uint16_t deleted;   // 1 when the record carries the delete mark
};
#pragma pack(pop)
static_assert(sizeof(RecordProps) == 14);
static_assert(offsetof(RecordProps, recNo) == 4);
static_assert(offsetof(RecordProps, deleted) == 12);
