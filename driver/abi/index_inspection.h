// Index files opened for inspection by the engine: the tags of an index file of a cursor's
// table, their descriptions, their keys in order, and the structural check of the file and of
// its keys against the table's records. These entry points are the driver's own, exported by
// name beside the expression objects; an inspection reads, it never changes the file.
//
// REQUIRES: the cursor adapter given at open stays open while the inspection is used; close the
// inspection first.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/index_keys.h"
#include "abi/result_codes.h"

#ifndef ORVAL_DRIVER_EXPORT
#define ORVAL_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))
#endif

struct CursorAdapter;
struct IndexInspection;

struct InspectedTag {
  uint8_t desc[kIndexDescSize];  // the tag's index description
  char typeLetter;               // the tag header's: C, N, F or D
  uint8_t reserved;
  uint16_t keyType;  // kKeyCharacter, kKeyBcd or kKeyDouble
};

constexpr size_t kInspectedDecimalBytes = 48;

struct InspectedKey {
  const uint8_t* key;  // length bytes, valid during the visit
  uint16_t length;
  uint16_t keyType;
  uint32_t record;
  char decimal[kInspectedDecimalBytes];  // kKeyBcd keys: the value as decimal text, else empty
};

// Called for each key in order; a non-zero answer ends the walk.
using InspectedKeyVisitor = int (*)(void* context, const InspectedKey* key);
// Receives each finding of a check as one line of text.
using InspectionFindingSink = void (*)(void* context, const char* text);

struct InspectedTagCheck {
  uint32_t keys;
  uint32_t nodes;
  uint16_t depth;
  uint16_t reserved;
  uint32_t faults;
};

// Opens the index file at path (null or empty: the table's production index) with every tag,
// for the cursor's table. The codes of a tag open (ErrIndexNotFound, ErrHeaderCorrupt, ...).
ORVAL_DRIVER_EXPORT Result XBINDEXOPEN(CursorAdapter* cursor, const char* path, IndexInspection** inspection,
                                       uint16_t* tagCount);
constexpr char kIndexOpenName[] = "XBINDEXOPEN";
using IndexOpenProc = Result (*)(CursorAdapter*, const char*, IndexInspection**, uint16_t*);

// The description of tag i (0-based).
ORVAL_DRIVER_EXPORT Result XBINDEXTAG(IndexInspection* inspection, uint16_t tag, InspectedTag* out);
constexpr char kIndexTagName[] = "XBINDEXTAG";
using IndexTagProc = Result (*)(IndexInspection*, uint16_t, InspectedTag*);

// Visits the keys of tag i in key order (reverse: from the last), with their record numbers.
ORVAL_DRIVER_EXPORT Result XBINDEXWALK(IndexInspection* inspection, uint16_t tag, uint16_t reverse,
                                       InspectedKeyVisitor visit, void* context);
constexpr char kIndexWalkName[] = "XBINDEXWALK";
using IndexWalkProc = Result (*)(IndexInspection*, uint16_t, uint16_t, InspectedKeyVisitor, void*);

// Checks the file and every tag, also against the table's records; checks[i] belongs to tag i,
// *fileFaults counts the findings about the file itself. Faults are findings: the result is a
// failure only when the check could not run.
ORVAL_DRIVER_EXPORT Result XBINDEXCHECK(IndexInspection* inspection, InspectionFindingSink sink, void* context,
                                        InspectedTagCheck* checks, uint32_t* fileFaults);
constexpr char kIndexCheckName[] = "XBINDEXCHECK";
using IndexCheckProc = Result (*)(IndexInspection*, InspectionFindingSink, void*, InspectedTagCheck*, uint32_t*);

ORVAL_DRIVER_EXPORT Result XBINDEXCLOSE(IndexInspection* inspection);
constexpr char kIndexCloseName[] = "XBINDEXCLOSE";
using IndexCloseProc = Result (*)(IndexInspection*);
