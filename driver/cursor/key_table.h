// The key table of an index build: a temporary table "__KYTnnn.DBF" (a number of 100..999 in
// the digits, claimed by its exclusive creation) whose records are the leaf entries of the
// index being filled: KEYREC (the record number, big-endian, 4 bytes for an MDX tag and 8 for
// an NDX file), KEYFLD (the key) and, when the entry has room left, KEYFILLER. Its cursor sees
// the records without a delete flag, so that a record is an entry, and answers the slots the
// engine's sort calls with the variants of a key table:
//   10 SetToBegin and 22 GetRecordCount: those of the indexed cursor;
//   54 ReadRecordBlock: the next entries of the indexed table (ScanKeys), keys in sort form;
//      its end reports 30 %;
//   55 WriteRecordBlock: sorted entries back in the index's form to the AppendSorted of the
//      order the fill's target hands out when the first block comes, after the 70 % report;
//   81 GetFieldCompare: KEYFLD by the tag's comparison where bytes do not order it;
//   89 GetLanguageDriver: the indexed table's.
// The key table lives from OpenKeyTable to CloseKeyTable, which removes its file.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct IndexOrder;
struct TableCursor;

// Where a fill's sorted entries go: the order Prepare hands out, empty and ready for them,
// asked for once, when the first sorted block is to be written (so that a fill cancelled
// before then has changed nothing). Its tag has the key of the order the keys are made with.
struct FillTarget {
  Result (*Prepare)(FillTarget* self, IndexOrder** order);
};

// Creates and opens the key table for a fill of source's table with the keys (and FOR
// condition) of keys, an order of source, in the database source was opened through. The
// creation's failures are returned.
Result OpenKeyTable(TableCursor* source, IndexOrder* keys, FillTarget* target, TableCursor** keyTable);
// Closes the key table; its file goes with it.
Result CloseKeyTable(TableCursor* keyTable);

// Reports the progress of a build of source's table to the application (callback kind 23
// with source's engine cursor handle). ErrInconsistent when the application cancels.
Result ReportBuildProgress(TableCursor* source, int16_t percent);
