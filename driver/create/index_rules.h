// The indexes of a new table, or those added to one: each engine index description copied into
// a working slot, its file named (the production MDX beside the table, an MDX or NDX file named
// by the description) and its key checked and described.
#pragma once
#include <cstdint>

#include "abi/engine_services.h"
#include "abi/index_keys.h"
#include "abi/result_codes.h"
#include "create/field_rules.h"

struct IndexSlot {
  uint8_t desc[kIndexDescSize];  // the engine's description as given
  bool isMdx;
  bool production;     // a tag of the table's production index
  char keyLetter;      // 'C', 'N', 'D' or 'F'
  uint16_t keyLength;  // of the key as the file stores it
  uint16_t ownField;   // 1-based: the field whose name the production tag bears and whose key it is
  uint16_t blockSize;  // MDX: bytes per block of a new file, 0 for the creation's
  char path[kMaxPath + 1];
  char tagName[11];  // MDX, upper case
  char keyExpression[kIndexDescExpressionSize];
  char forExpression[kIndexDescExpressionSize];  // MDX, empty without a FOR condition
};

struct IndexRuleContext {
  const char* tablePath;  // full path
  const CreateField* fields;
  uint16_t fieldCount;
  uint32_t langDriver;
  void* database;  // expands relative index names (null: the engine's default database)
  bool temporary;  // an empty index name is "TEMP000.NDX"
};

// Copies desc into slot, names its file and checks it. ErrBadIndexDesc (0x2727) for a
// case-insensitive index, a bad block size or a key (or FOR condition) that the rules refuse;
// ErrBadIndexName (0x2726) for a tag name that is empty or longer than 10 characters, or an
// index name that cannot be expanded. *level becomes at least 4 for an MDX tag.
Result PrepareIndexSlot(const uint8_t* desc, const IndexRuleContext& context, IndexSlot* slot, uint16_t* level);
