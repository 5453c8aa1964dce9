// The record selection that list and export share: which fields (--fields), whether deleted
// records are shown (--deleted), where the walk starts (--start), its direction (--reverse)
// and how many records it visits (--limit).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "options.h"
#include "orval/cursor.h"

namespace cli {

struct RecordWalk {
  std::vector<const orval::Field*> fields;
  bool deleted = false;
  bool reverse = false;
  uint32_t start = 0;  // 0: the first record (the last with reverse)
  uint64_t limit = UINT64_MAX;
};

std::vector<OptionSpec> RecordWalkSpecs();

// False with *error set for a field name the table does not have or a count that is no number.
bool ParseRecordWalk(const Options& options, const orval::Cursor& cursor, RecordWalk* walk, std::string* error);

// Shows or hides deleted records as the walk says, then calls visit on each record in turn
// until the records or the limit run out or visit returns false. A failure of the cursor is
// returned; reaching the end is success. *atEnd (when given) tells whether the walk reached the
// table's end: forward, it ran out of records; backward, it began at the last record.
orval::Status Walk(orval::Cursor& cursor, const RecordWalk& walk, const std::function<bool()>& visit,
                   bool* atEnd = nullptr);

}  // namespace cli
