// The engine's sort service (EngineSortTable, ordinal 1003): an external merge sort of a key
// table in place through its cursor's slots (abi/sort_service.h). Entries are sorted in runs
// that fit the memory budget; a table larger than one run is merged from sorted runs in
// temporary files of $TMPDIR, so the sort never holds more than the budget, however large
// the table. Without a budget set, it is the environment variable ORVAL_SORT_KB, else
// kDefaultSortMemoryKb; "SORT MEMORY" of the engine's settings sets it.
#pragma once
#include <cstdint>

#include "services.h"

namespace host::sort {
constexpr uint32_t kDefaultSortMemoryKb = 65536;
constexpr uint32_t kMaxSortMemoryKb = 4u * 1024 * 1024;
}  // namespace host::sort

// The budget in KB, at most kMaxSortMemoryKb; 0 goes back to the default.
ORVAL_HOST_API void OrvalSetSortMemoryKb(uint32_t kb);
// The budget the next sort uses, in KB.
ORVAL_HOST_API uint32_t OrvalSortMemoryKb();
