// Adding, dropping and rebuilding the indexes of a cursor's table (CursorOps slots 83 and 85):
// the index files and tags are made and removed by the creation's index steps, and an index
// made for a table with records is filled at once (index_fill.h).
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct DbfFile;
struct TableCursor;

// AddIndex kinds.
constexpr uint16_t kAddIndexCheck = 0;
constexpr uint16_t kAddIndexAdd = 1;
constexpr uint16_t kAddIndexDrop = 4;
constexpr uint16_t kAddIndexRebuild = 5;

// Slot 85. perform 0 only checks that the table can have the index (ErrIncompatibleForm for
// an MDX tag of a level-3 table). Kind 1 adds the described index (ErrTagExists when it exists)
// and fills it; when the fill fails or is cancelled, the index is removed again, so that the
// table has the indexes it had. Kind 4 drops it; kind 5 makes it again from its own
// description and fills it. A production index needs the table held exclusively by this cursor
// alone (ErrTableShared) and a cursor that may write (ErrReadOnlyTable); an MDX tag is refused
// beside a level-3 or foreign memo file (ErrIncompatibleForm). Other kinds: ErrInvalidState.
Result AddIndex(TableCursor* c, uint16_t perform, uint16_t kind, const void* desc, void* unused, TableCursor* source);

// Slot 83: makes every index of the cursor's orders again and fills it; *filterReferred is 1
// when a filter of the cursor had used one of them. The table must be open exclusively
// (ErrExclusiveNeeded) by this cursor alone, and each tag by this cursor alone
// (ErrTableShared). Every index is made again and filled even after another failed; an index
// whose fill failed stays marked out of date, and the first failure is returned.
Result RegenerateIndexes(TableCursor* c, uint16_t* filterReferred);

// The table's production-index state as its header records it, kept so that an index change
// that is undone can put it back: the production-index flag, the level and the fields' tag
// flags (tagFlags: fieldCount words, freed with EngineFree).
struct ProductionState {
  uint16_t hasProductionIndex;
  uint16_t level;
  uint16_t* tagFlags;
};
Result SaveProductionState(const DbfFile* f, ProductionState* s);
// Puts the state back, and writes the header when its flags differ.
Result RestoreProductionState(DbfFile* f, const ProductionState& s);
