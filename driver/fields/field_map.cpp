/*
 * Maintains the step lists that record-image routines walk, and picks the routine pair that fits
 * the current map and rights. A new map is assembled in a private block and attached to the state
 * once all its entries are resolved; rights lists are then derived from it, or from the table's
 * own fields when there is no map. Any change of map therefore has to rebuild the rights lists
 * while a rights block is present. The state owns its map block, both lists and the rights block,
 * so copying duplicates each of them and release frees them.
 */
#include "fields/field_map.h"

#include <cstring>

#include "engine/binding.h"
#include "fields/record_image.h"

namespace {

constexpr uint32_t kMaxMappedRecord = 0xFFFF;

// Folds ASCII letters only and stops at the size of the name array, so a name that fills the array
// needs no terminator.
bool NameEquals(const char* a, const char* b) {
  for (size_t i = 0; i < sizeof(FieldDesc::name); ++i) {
    char x = a[i];
    char y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
    if (x == '\0') return true;
  }
  return true;
}

// The number is tried first and accepted if the name is empty or agrees; otherwise the first field
// with a matching name wins. For example, number 2 with the name of field 5 yields field 5. The
// result points into layout.physical, which SetFieldMap uses to work out the field number.
const FieldDesc* FindTableField(const FieldLayout& layout, const FieldDesc& wanted) {
  if (wanted.number >= 1 && wanted.number <= layout.fieldCount) {
    const FieldDesc& byNumber = layout.physical[wanted.number - 1];
    if (wanted.name[0] == '\0' || NameEquals(wanted.name, byNumber.name)) return &byNumber;
  }
  for (uint16_t i = 0; i < layout.fieldCount; ++i)
    if (NameEquals(wanted.name, layout.physical[i].name)) return &layout.physical[i];
  return nullptr;
}

void FreeRightsLists(TranslationState* state) {
  EngineFree(state->readSteps);
  EngineFree(state->writeSteps);
  state->readSteps = state->writeSteps = nullptr;
  state->readStepCount = state->writeStepCount = 0;
  state->readLength = 0;
}

// mapDescs points into the block that starts at mapSteps, so a single free covers both and
// mapDescs must never be freed by itself.
void FreeMap(TranslationState* state) {
  EngineFree(state->mapSteps);
  state->mapSteps = nullptr;
  state->mapDescs = nullptr;
  state->mapCount = 0;
  state->mapRecordLength = 0;
}

// Decides by mapCount, so it has to run after the map has been attached or freed.
void SelectUnrestricted(TranslationState* state) {
  state->getImage = state->mapCount ? MapGetImage : PlainGetImage;
  state->putImage = state->mapCount ? MapPutImage : PlainPutImage;
}

bool Readable(uint16_t rights) { return rights == kFieldRightFull || rights == kFieldRightReadOnly; }
bool Writable(uint16_t rights) { return rights == kFieldRightFull; }

// One direction's list over the fields: null with count 0 when every field is allowed (the
// unrestricted routine serves) or none is (the rights routine then copies nothing).
Result BuildList(const FieldDesc* descs, const TranslationStep* mapSteps, uint16_t n, bool (*allowed)(uint16_t),
                 TranslationStep** steps, uint16_t* stepCount, bool* restricted) {
  uint16_t allowedCount = 0;
  for (uint16_t i = 0; i < n; ++i) allowedCount += allowed(descs[i].rights) ? 1 : 0;
  *steps = nullptr;
  *stepCount = 0;
  *restricted = allowedCount != n;
  // Both cases leave a null list; only the restricted flag tells them apart. With three fields
  // marked full, read-only and none, the read list has three steps with the last barred, and the
  // write list has three with the last two barred.
  if (allowedCount == n || allowedCount == 0) return ResultOk;
  auto* list = static_cast<TranslationStep*>(EngineAllocZeroed(1, n * sizeof(TranslationStep)));
  if (!list) return ErrNoMemory;
  for (uint16_t i = 0; i < n; ++i) {
    // A barred field keeps its length, because the copy must still step over its bytes in the
    // caller's image.
    list[i].length = descs[i].length;
    // With a map, descs[i].offset is a position in the mapped record, so the table offset has to
    // come from the map's own step.
    list[i].offset = !allowed(descs[i].rights) ? kStepNoAccess : mapSteps ? mapSteps[i].offset : descs[i].offset;
  }
  *steps = list;
  *stepCount = n;
  return ResultOk;
}

}  // namespace

void InitTranslationState(TranslationState* state) {
  *state = TranslationState{};
  state->translationMode = kModePhysical;
  SelectUnrestricted(state);
}

Result BuildRightsLists(TranslationState* state, const FieldLayout& layout) {
  FreeRightsLists(state);
  const bool mapped = state->mapCount != 0;
  const FieldDesc* descs = mapped ? state->mapDescs : layout.physical;
  const TranslationStep* mapSteps = mapped ? state->mapSteps : nullptr;
  const uint16_t n = mapped ? state->mapCount : layout.fieldCount;
  bool readRestricted = false;
  bool writeRestricted = false;
  Result r = BuildList(descs, mapSteps, n, Readable, &state->readSteps, &state->readStepCount, &readRestricted);
  if (r == ResultOk)
    r = BuildList(descs, mapSteps, n, Writable, &state->writeSteps, &state->writeStepCount, &writeRestricted);
  if (r != ResultOk) {
    FreeRightsLists(state);
    return r;
  }
  // RightsGetImage blanks this many bytes before copying, so it must be the length of the caller's
  // form of the record, mapped or not.
  state->readLength = mapped ? state->mapRecordLength : layout.recordLength;
  // Starts again from the unrestricted pair, so a direction that is no longer restricted loses its
  // earlier rights routine.
  SelectUnrestricted(state);
  if (readRestricted) state->getImage = RightsGetImage;
  if (writeRestricted) state->putImage = RightsPutImage;
  return ResultOk;
}

Result SetFieldMap(TranslationState* state, const FieldLayout& layout, uint16_t count, const FieldDesc* descs) {
  if (count == 0) {
    FreeMap(state);
    if (state->rights) return BuildRightsLists(state, layout);
    SelectUnrestricted(state);
    return ResultOk;
  }
  // A map is not replaced in place: the caller has to remove the old one with count 0 first.
  if (state->mapCount != 0) return ErrInvalidState;
  if (!descs) return ErrInvalidParameter;
  // Steps and descriptors share one block, steps first: with 3 entries of 4 bytes, the descriptors
  // begin at byte 12.
  const uint32_t stepBytes = count * sizeof(TranslationStep);
  auto* block = static_cast<uint8_t*>(EngineAllocZeroed(1, stepBytes + count * sizeof(FieldDesc)));
  if (!block) return ErrNoMemory;
  auto* steps = reinterpret_cast<TranslationStep*>(block);
  auto* mapped = reinterpret_cast<FieldDesc*>(block + stepBytes);
  // Byte 0 is the delete flag. Fields of length 10 and 8 get offsets 1 and 11, and the mapped
  // record is 19 bytes long.
  uint32_t running = 1;
  for (uint16_t i = 0; i < count; ++i) {
    if (descs[i].type == 0) {
      mapped[i] = descs[i];
      mapped[i].number = 0;
      // Its rights are not defined by any rights set-up: it is neither read nor written.
      mapped[i].rights = kFieldRightNone;
      steps[i] = {mapped[i].length, kStepNoTableField};
    } else {
      const FieldDesc* field = FindTableField(layout, descs[i]);
      if (!field) {
        EngineFree(block);
        return ErrInvalidState;
      }
      // The table's descriptor is taken, not the caller's, so type, length and rights are those of
      // the real field.
      mapped[i] = *field;
      mapped[i].number = static_cast<uint16_t>(field - layout.physical + 1);
      steps[i] = {field->length, field->offset};
    }
    mapped[i].offset = static_cast<uint16_t>(running);
    running += mapped[i].length;
    // Checked after each field, so the next offset and the final length fit in 16 bits when they
    // are narrowed.
    if (running > kMaxMappedRecord) {
      EngineFree(block);
      return ErrRecordTooLong;
    }
  }
  state->mapSteps = steps;
  state->mapDescs = mapped;
  state->mapCount = count;
  state->mapRecordLength = static_cast<uint16_t>(running);
  if (state->rights) {
    if (Result r = BuildRightsLists(state, layout)) {
      FreeMap(state);
      BuildRightsLists(state, layout);
      return r;
    }
    return ResultOk;
  }
  SelectUnrestricted(state);
  return ResultOk;
}

void ReleaseTranslationState(TranslationState* state) {
  FreeMap(state);
  FreeRightsLists(state);
  EngineFree(state->rights);
  state->rights = nullptr;
  SelectUnrestricted(state);
}

namespace {

template <typename T>
bool Duplicate(const T* source, size_t bytes, T** copy) {
  *copy = nullptr;
  // A null source counts as success with a null copy; false means only that memory ran out.
  if (!source) return true;
  void* block = EngineAllocZeroed(1, static_cast<uint32_t>(bytes));
  if (!block) return false;
  std::memcpy(block, source, bytes);
  *copy = static_cast<T*>(block);
  return true;
}

}  // namespace

Result CopyTranslationState(const TranslationState& source, TranslationState* copy) {
  *copy = source;
  // The assignment also copied the source's pointers. They are cleared before any allocation,
  // since a failure below releases the copy and would otherwise free blocks the source still owns.
  copy->rights = nullptr;
  copy->readSteps = copy->writeSteps = nullptr;
  copy->mapSteps = nullptr;
  copy->mapDescs = nullptr;
  const size_t mapBytes = source.mapCount * (sizeof(TranslationStep) + sizeof(FieldDesc));
  uint8_t* mapBlock = nullptr;
  const bool ok = Duplicate(source.rights, sizeof(RightsBlock), &copy->rights) &&
                  Duplicate(source.readSteps, source.readStepCount * sizeof(TranslationStep), &copy->readSteps) &&
                  Duplicate(source.writeSteps, source.writeStepCount * sizeof(TranslationStep), &copy->writeSteps) &&
                  Duplicate(reinterpret_cast<const uint8_t*>(source.mapSteps), mapBytes, &mapBlock);
  if (mapBlock) {
    copy->mapSteps = reinterpret_cast<TranslationStep*>(mapBlock);
    // The descriptor pointer is recomputed from the new block; the source's value would point into
    // the source's memory.
    copy->mapDescs = reinterpret_cast<FieldDesc*>(mapBlock + source.mapCount * sizeof(TranslationStep));
  }
  if (!ok) {
    ReleaseTranslationState(copy);
    InitTranslationState(copy);
    return ErrNoMemory;
  }
  return ResultOk;
}
