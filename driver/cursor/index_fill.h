// Filling an index from the records of its table: the keys of every record (that the FOR
// condition takes) produced into a key table, sorted there by the engine's sort service (key,
// then record number) and appended to the tag in one pass, with progress reports at 0, 30, 70
// and 100 % and cancellation (ErrInconsistent) when the application answers one of the first
// three with 2. The index the entries go to is asked of a FillTarget (key_table.h) only when
// the first sorted block is to be written: until then nothing has changed, so a build
// cancelled at any report, or failing before, leaves every index as it was.
#pragma once
#include "abi/result_codes.h"
#include "cursor/key_table.h"

struct IndexOrder;
struct TableCursor;

// Builds an index of the cursor's table with the key and FOR condition of keys (an order of
// the cursor): the target's order, filled. While it is filled its tag packs its nodes full and
// is marked out of date, and it is marked up to date again only when the fill and the write-
// back of its blocks succeeded; a tag whose fill failed stays marked. A table without records
// (or without a record the FOR condition takes) gives the target's order empty, without a key
// table. *built is the target's order once it was handed out (null before), standing before
// its first key on success.
Result BuildIndex(TableCursor* c, IndexOrder* keys, FillTarget* target, IndexOrder** built);
