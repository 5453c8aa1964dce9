// A cursor's field translation state: its translation mode, its field map, its rights-driven
// translation lists and the record-image routines they select. The cursor embeds one; its
// record-image slots (put 73, get 74) call the routines selected here, which are replaced
// whenever the field map or the rights change.
#pragma once
#include <cstdint>

#include "fields/field_layout.h"
#include "fields/rights_block.h"

// One field of a field-map or rights list: its length in the caller's record and its offset in
// the physical record (or one of the markers below).
struct TranslationStep {
  uint16_t length;
  uint16_t offset;
};
static_assert(sizeof(TranslationStep) == 4);
constexpr uint16_t kStepNoTableField = 0x8000;  // a map entry that names no table field
constexpr uint16_t kStepNoAccess = 0x8FFF;      // a field not accessible in the list's direction

struct TranslationState;
// Copies one record image into another: physical to the caller's form (get) or back (put).
using RecordImageProc = void (*)(const TranslationState& state, const FieldLayout& layout, const uint8_t* source,
                                 uint8_t* destination);

struct TranslationState {
  uint16_t translationMode;  // kModePhysical or kModeLogical
  RightsBlock* rights;       // null: full rights or not protected
  uint16_t writeStepCount;
  TranslationStep* writeSteps;
  uint16_t readStepCount;
  TranslationStep* readSteps;
  uint16_t readLength;        // length of the record a rights read delivers
  uint16_t mapCount;          // 0: no field map
  TranslationStep* mapSteps;  // mapCount steps, followed in the same block by mapDescs
  FieldDesc* mapDescs;        // the mapped fields, offsets in the mapped record
  uint16_t mapRecordLength;   // delete flag plus the mapped fields
  RecordImageProc putImage;   // caller's form -> physical record
  RecordImageProc getImage;   // physical record -> caller's form
};
