// The filter optimiser: reads a filter's tree (abi/filter_tree.h) and, where the condition
// compares indexed fields or indexed key expressions with constants (alone, under AND, or
// negated), answers it with index range scans that fill the filter's record set, exact or a
// superset. Any other tree leaves the filter without a set, to be evaluated record by record;
// the optimiser never fails a filter.
//
// What it needs of the table comes through a FilterTable the cursor fills in: the fields, the
// index lookups, the field translation that puts a constant into a record, the key building and
// the range scan of an index.
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "abi/result_codes.h"
#include "expr/filter_node.h"
#include "expr/record_set.h"

constexpr uint16_t kMaxRangeKey = 100;

// One range scan: the records whose key lies between the bounds. The bounds compare the first
// keyLength bytes of a key; an open end has no key.
struct IndexRange {
  IndexRange* next;
  uint16_t negated;     // the range belongs to a negated group
  uint16_t endOfGroup;  // the last range of a negated group
  void* index;          // the index to scan, as the table names it
  uint16_t keyLength;
  uint16_t includeLow;
  uint16_t includeHigh;
  uint16_t hasLow;
  uint16_t hasHigh;
  uint8_t lowKey[kMaxRangeKey];
  uint8_t highKey[kMaxRangeKey];
};

// Optimiser flags, combined while the tree is walked.
constexpr uint16_t kRestrictsNothing = 0;
constexpr uint16_t kRangesExact = kSetExact;
constexpr uint16_t kRangesSuperset = kSetSuperset;
constexpr uint16_t kNotOptimisable = 0x100;

struct FilterTable;
struct FilterTableOps {
  // The index whose key is the field (1-based), or null; one with a FOR condition is never
  // offered, since it leaves records out.
  void* (*FindFieldIndex)(FilterTable* self, uint16_t field);
  // The index whose key expression is text, with its key type and key length, or null.
  void* (*FindExpressionIndex)(FilterTable* self, const char* text, uint16_t* keyType, uint16_t* keyLength);
  // The table's field translation: a value in the engine's logical form into and out of a field
  // of a record image.
  Result (*PutField)(FilterTable* self, uint16_t field, uint8_t* record, const void* value);
  Result (*GetField)(FilterTable* self, uint16_t field, const uint8_t* record, void* value, uint16_t* blank);
  // The key the index makes of a record (at most kMaxRangeKey bytes) and its length.
  Result (*BuildKey)(FilterTable* self, void* index, const uint8_t* record, uint8_t* key, uint16_t* keyLength);
  // The key of a number in a key type of numbers (0x210 a double, 0x211 the 12-byte decimal
  // key) and its length.
  Result (*NumberKey)(FilterTable* self, uint16_t keyType, double value, uint8_t* key, uint16_t* keyLength);
  // Adds to set every record whose key in index lies in range, and makes set watch the index.
  Result (*FillRangeBitmap)(FilterTable* self, void* index, const IndexRange* range, RecordSet* set);
};

struct FilterTable {
  const FilterTableOps* ops;
  uint16_t fieldCount;
  const FieldDesc* physical;  // the table's descriptors
  const FieldDesc* logical;   // the same fields in the engine's logical types
  uint32_t recordCount;
  uint16_t onlyUser;       // no other program can change the table meanwhile
  uint8_t* scratchRecord;  // recordLength bytes where constants are put into fields
  uint16_t recordLength;
};

// Builds the filter's record set and set state (bitmap and hasBitmap) from its tree, or leaves
// it without a set; the ranges that filled the set stay with it (ranges). Sets preferCallback
// when the tree compares characters, and option to 1 when the tree cannot be optimised. Always
// answers 0.
Result BuildFilterRecordSet(FilterTable* table, FilterNode* node);
// Frees the filter's set and its ranges: the filter has no set.
void DropFilterSet(FilterNode* node);
// The number of ranges in a list.
uint16_t CountIndexRanges(const IndexRange* ranges);

// The analysis alone: the ranges the tree comes to (a list of groups: a positive range, or a
// negated group up to its endOfGroup range; the set is the intersection of the groups) and
// the flags. A tree that cannot be analysed answers ErrInvalidState, a field it names that the
// table lacks ErrFieldNotFound. *ranges is freed with FreeIndexRanges.
Result AnalyseFilterTree(FilterTable* table, const uint8_t* tree, IndexRange** ranges, uint16_t* flags,
                         uint16_t* preferCallback);
void FreeIndexRanges(IndexRange* ranges);
