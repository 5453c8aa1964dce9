// The structural check of an open index file and its tags, the proof every write path gives
// that it keeps an index whole. It walks each tag's tree from the root and verifies: every node
// a block inside the file, reached once in the whole file; key counts within the maximum; leaves
// all at one depth and, below the root, not empty; keys in the tag's order and direction, equal
// keys in ascending record number and none in a unique tag; each interior key the highest key of
// its child's subtree; the MDX chain of the tag's nodes; and for MDX files the tag table, its
// name tree and the free list, disjoint from every tag. Given the table's records it also
// verifies that each key is the key of its record and that each record the tag covers (its FOR
// condition) has exactly one key (at most one in a unique tag, which keys one record of each
// key value). Findings are specific: tag, page, entry, what is wrong.
#pragma once
#include <cstdint>

#include "abi/result_codes.h"

struct IndexFile;
struct IndexTag;

// Receives each finding as one line of text (without a newline).
struct CheckSink {
  void (*finding)(void* context, const char* text);
  void* context;
};

// The table's records by number (1..count), for the record checks; read may fail.
struct RecordSource {
  uint32_t count;
  Result (*read)(void* context, uint32_t recordNumber, const uint8_t** record);
  void* context;
};

struct TagCheckSummary {
  uint32_t keys;
  uint32_t nodes;
  uint16_t depth;
  uint32_t faults;
};

// Checks the tags (all of one file) and, for MDX files, the file's own structures. The file is
// locked and read afresh for the check. summaries[i] belongs to tags[i]; fileFaults counts the
// findings about the file itself. Faults are findings, not failures: the result is a failure
// only when the check itself could not run.
Result CheckIndex(IndexFile* f, IndexTag* const* tags, uint16_t tagCount, const RecordSource* records,
                  const CheckSink& sink, TagCheckSummary* summaries, uint32_t* fileFaults);
