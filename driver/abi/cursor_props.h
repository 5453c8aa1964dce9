// The records a cursor fills for the engine and its property identifiers: the 286-byte
// cursor-properties record, the field-origin record, and the ids GetProp and SetProp know.
#pragma once
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct CursorProps {
  char tableName[128];
  uint16_t pathLength;
  char driverType[32];     // "VELLO"
  uint16_t fieldCount;
  uint16_t recordSize;
  uint16_t bufferSize;
  uint16_t keyLayout;      // filled by the cursor adapter
  uint16_t orderCount;
  uint16_t fileWord172;
  uint16_t fileWord174;
  uint16_t bookmarkSize;   // filled by the cursor adapter
  uint16_t adapterWord178;
  uint16_t openMode;
  uint16_t shareMode;
  uint16_t orderActive;    // filled by the cursor adapter
  uint16_t zero186;
  uint16_t one188;
  uint16_t includeDeleted;
  uint16_t word192;
  uint16_t translationMode;
  uint16_t fileWord196;
  uint16_t zero198;
  uint16_t thirtyOne200;
  uint16_t fifteen202;
  uint16_t words204[2];
  uint16_t isProtected;
  uint16_t tableLevel;
  char languageDriver[32];
  uint16_t fieldMapSet;
  uint16_t words246[2];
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
static_assert(offsetof(CursorProps, fileWord172) == 172);
static_assert(offsetof(CursorProps, fileWord174) == 174);
static_assert(offsetof(CursorProps, bookmarkSize) == 176);
static_assert(offsetof(CursorProps, adapterWord178) == 178);
static_assert(offsetof(CursorProps, openMode) == 180);
static_assert(offsetof(CursorProps, shareMode) == 182);
static_assert(offsetof(CursorProps, orderActive) == 184);
static_assert(offsetof(CursorProps, zero186) == 186);
static_assert(offsetof(CursorProps, one188) == 188);
static_assert(offsetof(CursorProps, includeDeleted) == 190);
static_assert(offsetof(CursorProps, translationMode) == 194);
static_assert(offsetof(CursorProps, fileWord196) == 196);
static_assert(offsetof(CursorProps, zero198) == 198);
static_assert(offsetof(CursorProps, thirtyOne200) == 200);
static_assert(offsetof(CursorProps, fifteen202) == 202);
static_assert(offsetof(CursorProps, isProtected) == 208);
static_assert(offsetof(CursorProps, tableLevel) == 210);
static_assert(offsetof(CursorProps, languageDriver) == 212);
static_assert(offsetof(CursorProps, fieldMapSet) == 244);
static_assert(offsetof(CursorProps, filterCount) == 250);
static_assert(offsetof(CursorProps, temporary) == 252);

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

struct DbfFile;
// The name of the table's language driver, at most 31 characters (empty without one).
void LanguageDriverName(const DbfFile* file, char* out32);

// Property identifiers.
constexpr uint32_t kPropTableName = 0x00050001;        // 82 bytes
constexpr uint32_t kPropTableType = 0x00050002;        // 32 bytes: "VELLO3", "VELLO4", "VELLO5"
constexpr uint32_t kPropTableLevel = 0x00050003;       // 2
constexpr uint32_t kPropFullPath = 0x00050004;         // 82 (here: the path's length + 1, at least 82)
constexpr uint32_t kPropTranslationMode = 0x00050005;  // 2
constexpr uint32_t kPropReserved6 = 0x00050006;        // 2, always 0
constexpr uint32_t kPropReserved7 = 0x00050007;        // 2, always 0
constexpr uint32_t kPropLastUpdate = 0x00050008;       // 8: the engine's date-time
constexpr uint32_t kPropSoftDelete = 0x00050009;       // 2
constexpr uint32_t kPropLanguageDriver = 0x0005000A;   // 32
constexpr uint32_t kPropCursorName = 0x0005000B;       // 32
constexpr uint32_t kPropCallbackFilter = 0x02050001;   // 2
constexpr uint32_t kPropShareMode = 0x02050002;        // 2
constexpr uint32_t kPropSuppressLockStamp = 0xFF050002;  // 2
