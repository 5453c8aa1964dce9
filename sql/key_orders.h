// The orders of a table that can answer SQL constraints: each tag of the production index and
// each ndx= file whose key is one field (a character, numeric or date field) or, for a character
// field, UPPER of it. A plan must deliver every row its constraints let through: a unique tag,
// which holds only the first record of each key, is never taken, and a tag with a FOR condition
// only where the query's constraints imply the condition (for_condition.h). Every other tag
// holds a key for each record, deleted ones too, so its key count is the table's record count.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "column_map.h"
#include "for_condition.h"
#include "orval/cursor.h"
#include "orval/status.h"
#include "orval/text_decoder.h"

namespace orvalsql {

struct KeyOrder {
  int column = 0;         // in the table's columns
  char letter = 'C';      // the field's type letter
  bool upper = false;     // the key is UPPER(field): case-blind matching
  std::string indexPath;  // empty: the production index's tag; else the NDX file
  std::string tag;        // the MDX tag's name
  uint16_t keyLength = 0;
  std::optional<ForCondition> condition;  // the FOR condition, on the column conditionColumn
  int conditionColumn = -1;
  uint32_t keys = 0;  // of a tag with a FOR condition; the others have one a record
};

// How the table's text compares in its keys: byteOrder when its language driver collates in
// byte order; textOrder when, besides, the code page's characters from the blank up read as
// UTF-8 in the same order as their bytes, so that key order is SQLite's BINARY order of the
// column's text.
struct KeyCollation {
  bool byteOrder = false;
  bool textOrder = false;
};

// The orders of the cursor's table that answer constraints on columns, from its production index
// and the given NDX files (full paths).
orval::Status FindKeyOrders(orval::Cursor& cursor, const std::vector<Column>& columns,
                            const std::vector<std::string>& ndxPaths, std::vector<KeyOrder>* orders);

KeyCollation CollationOf(const orval::Cursor& cursor, const orval::TextDecoder& decoder);

}  // namespace orvalsql
