// The template every cursor copies at open and the patches that specialise one cursor's copy
// (the table itself is abi/cursor_ops.h). A cursor is specialised by patching single slots of
// its copy (read-only, field map, rights, filter compilation), never by choosing a type when it
// is made.
#pragma once
#include "abi/cursor_ops.h"

// The template every cursor copies at open.
extern const CursorOps kCursorOpsTemplate;

// Read-only: the six record-changing slots (insert, block write, modify, delete, recall,
// insert-at) answer ErrReadOnlyTable. One way: nothing puts the slots back.
void ApplyReadOnlyPatch(CursorOps* ops);

// While a filter is compiled, slot 81 also hands out the filter comparisons; afterwards the
// ordinary routine returns.
void PatchFilterCompare(CursorOps* ops);
void RestoreFieldCompare(CursorOps* ops);
