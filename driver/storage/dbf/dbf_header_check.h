// The checks an open applies to a DBF header it has read, and the decoding of its field
// descriptors into field records with their table level. Pure functions over bytes: the file
// object reads the bytes, opens the language driver and the memo file around them.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/field_types.h"
#include "abi/result_codes.h"
#include "storage/dbf/dbf_format.h"

namespace dbf {

// What the first 32 bytes say, once they pass the first checks.
struct HeaderStart {
  uint8_t version;
  bool readOnly;     // version bits 0x70: the table may only be read
  bool foreignMemo;  // version 0xF5
  uint8_t memoKind;  // version & 0x88 (0 for 0xF5)
  uint32_t recordCount;
  uint16_t headerLength;
  uint16_t recordLength;
  uint8_t cipherMark;  // 0 for a plain table
  uint8_t productionFlag;
  uint8_t languageId;
};

// Steps on the first 32 bytes: the version, the read-only bits (ErrReadOnlyTable unless the
// open asked for read-only access), header length above 32, month 1..12, day 1..31, and the
// record geometry a file object relies on (record length 1..32768, the count and the end of
// the data within 32-bit offsets). ErrHeaderCorrupt otherwise.
Result CheckHeaderStart(const uint8_t* header32, bool readOnlyRequest, HeaderStart* out);

// Number of descriptors: up to the first one whose first byte is 0x0D, at most
// (headerLength - 32) / 32.
uint16_t CountDescriptors(const uint8_t* header, uint32_t headerLength);

// The level a count of fields implies on its own (3, 4 above 128 fields, 5 from 256).
uint16_t LevelForFieldCount(uint16_t fieldCount, uint16_t level);

// A language driver id that no driver has: the marks of other programs (1..4, 100..254) open
// with the default driver at the foreign level; the others fail the open.
inline bool IsForeignLanguageMark(uint8_t id) { return (id >= 1 && id <= 4) || (id >= 100 && id <= 254); }

// A decoded field.
struct DbfField {
  char name[12];        // upper case, NUL-terminated
  char letter;          // C, N, F, D, L, M, G, B, X
  uint16_t nativeType;  // 0x201..0x20A
  uint8_t width;
  uint8_t decimals;      // clamped to the width
  uint16_t offset;       // in the record, after the delete flag
  uint16_t logicalType;  // the engine's view
  uint16_t logicalSubtype;
  uint16_t logicalSize;
  uint8_t tagFlag;
  uint8_t readMask;
  uint8_t changeMask;
};

// Which memo file the fields need.
enum class MemoNeed : uint8_t {
  None,     // no memo, OLE or binary field
  Dbt3,     // memo kind 0x80: the level-3 DBT form
  Dbt4,     // memo kind 0x88: the level-4 DBT form
  Foreign,  // a 0xF5 table with memo fields: the memo decision chooses (ErrForeignMemo)
  Fpt,      // never decoded: the memo decision chose the FPT file as it is
};

struct DecodeContext {
  bool temporary = false;  // X fields are allowed
  // Upper-cases a field name in place through the table's language driver; null: ASCII.
  void (*upperName)(void* data, char* name) = nullptr;
  void* upperData = nullptr;
};

struct DecodedTable {
  uint16_t level;        // in: after the production flag, field count and language id
  uint16_t lockFieldNo;  // 1-based, 0 for none
  uint16_t blobFieldCount;
  uint16_t logicalRecordSize;
  MemoNeed memo;
};

// Walks the descriptors (fieldCount of them, from byte 32 of the header image) and checks each
// by its type letter; raises the level by what the fields hold; checks that the fields fit the
// record length (with the cipher padding); fills fields[0..fieldCount). A table whose memo
// kind is the level-3 form must stay at level 3. ErrHeaderCorrupt on any violation.
Result DecodeFields(const HeaderStart& start, const uint8_t* header, uint16_t fieldCount, const DecodeContext& ctx,
                    DbfField* fields, DecodedTable* table);

// The language-driver services the check needs: opening a driver by its id byte, closing it,
// and upper-casing a field name through it.
struct LanguageServices {
  void* data = nullptr;
  Result (*openById)(void* data, uint8_t id, uint32_t* ld) = nullptr;
  void (*close)(void* data, uint32_t ld) = nullptr;
  void (*upperName)(void* data, uint32_t ld, char* name) = nullptr;
};

struct HeaderCheck {
  DecodedTable table;
  bool hasProductionIndex;
  uint32_t languageDriver;  // opened from the header's id, 0 when the table uses the default
};

// The checks after the header has been read whole (header image of start.headerLength bytes,
// fieldCount from CountDescriptors): the level from the production flag and the field count,
// the language driver from the id byte (an unknown mark of another program gives the default
// driver and the foreign level; another unknown id fails with the open's result), then the
// field walk. A driver opened here is closed again when a later step fails.
Result CheckHeaderRest(const HeaderStart& start, const uint8_t* header, uint16_t fieldCount, bool temporary,
                       const LanguageServices& ld, DbfField* fields, HeaderCheck* out);

}  // namespace dbf
