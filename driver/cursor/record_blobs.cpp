/*
 * Moves BLOB values the caller has open into the memo file as their record is written, and puts
 * the resulting references into the stored image. CheckRecordBlobs notes in fieldBlobSlot which
 * open BLOB each field's marker names, and the later steps go by those slots. CommitRecordBlobs
 * leaves a reference in each slot's committed, PlaceRecordBlobs copies it into the image, and
 * FinishRecordBlobs clears the slots, so it has to come last.
 */
#include "cursor/record_blobs.h"

#include <cstring>

#include "abi/engine_blob.h"
#include "abi/error_context.h"
#include "cursor/cursor_blob.h"
#include "engine/binding.h"
#include "fields/field_access.h"
#include "storage/dbf/dbf_file.h"
#include "storage/memo/memo_file.h"

namespace {

// The open mode of a BLOB that writes a new value: no check against the stored reference, and
// the value it replaces is not freed.
constexpr uint16_t kNewValueMode = 0xFFFF;

// Calls visit(field, bytes in the caller's record) for every BLOB field of the caller's record:
// the map's fields with a field map, else the table's.
template <typename Visit>
Result EachBlobField(TableCursor* c, const uint8_t* record, Visit&& visit) {
  const uint16_t count = c->translation.mapCount ? c->translation.mapCount : c->layout.fieldCount;
  for (uint16_t k = 1; k <= count; ++k) {
    ResolvedField f;
    if (ResolveField(c->translation, c->layout, static_cast<int16_t>(k), &f) != 0) continue;
    if (f.tableField == 0 || !IsBlobType(f.desc->type) || f.length < kMemoReferenceSize) continue;
    if (Result r = visit(f, record + f.offset)) return r;
  }
  return 0;
}

// Table field numbers start at 1; EachBlobField passes over 0, which would index before the array.
uint16_t& SlotOf(TableCursor* c, const ResolvedField& f) { return c->fieldBlobSlot[f.tableField - 1]; }

}  // namespace

Result CheckRecordBlobs(TableCursor* c, const uint8_t* record, const uint8_t* stored) {
  if (!c->fieldBlobSlot) return 0;
  // Cleared before the early return below, so that PlaceRecordBlobs finds no slot left from an
  // earlier record.
  std::memset(c->fieldBlobSlot, 0, c->layout.fieldCount * sizeof(uint16_t));
  c->fieldsWithMarkers = 0;
  if (c->openBlobCount == 0) return 0;
  return EachBlobField(c, record, [&](const ResolvedField& f, const uint8_t* bytes) -> Result {
    const uint16_t slot = BlobMarkerSlot(c, bytes);
    if (!slot) return 0;
    const BlobSlot& s = c->blobSlots[slot];
    // The stored reference must still be the one the BLOB holds; otherwise the field has been
    // given another value since, and writing this one would overwrite that change.
    if (stored && s.openMode != kNewValueMode &&
        std::memcmp(s.reference, stored + f.desc->offset, kMemoReferenceSize) != 0)
      return ErrBlobReferenceChanged;
    SlotOf(c, f) = slot;
    ++c->fieldsWithMarkers;
    return 0;
  });
}

Result CommitRecordBlobs(TableCursor* c, const uint8_t* record, const uint8_t* stored) {
  if (!c->fieldsWithMarkers) return 0;
  return EachBlobField(c, record, [&](const ResolvedField& f, const uint8_t*) -> Result {
    const uint16_t slot = SlotOf(c, f);
    if (!slot) return 0;
    BlobSlot& s = c->blobSlots[slot];
    auto* blob = static_cast<EngineBlob*>(s.blob);
    const uint8_t* old = stored ? stored + f.desc->offset : nullptr;
    uint16_t changed = 0;
    if (Result r = blob->ops->BlobCommit(blob, old, s.committed, 0, &changed)) {
      // After what the memo file reported, the field whose value it could not take.
      EngineReportError(kErrorCategory, r, kContextFieldName, reinterpret_cast<uintptr_t>(f.desc->name), 0, 0);
      return r;
    }
    s.committedChanged = changed ? 1 : 0;
    // With nothing changed the field keeps its stored reference, or gets reference 0 in a new
    // record, so committed can be copied in either case.
    if (!changed) {
      if (old)
        std::memcpy(s.committed, old, kMemoReferenceSize);
      else
        StoreMemoReference(s.committed, 0);
    }
    return 0;
  });
}

void PlaceRecordBlobs(TableCursor* c, const uint8_t* record, const uint8_t* old, uint8_t* target) {
  if (!c->fieldBlobSlot) return;
  EachBlobField(c, record, [&](const ResolvedField& f, const uint8_t*) -> Result {
    uint8_t* field = target + f.desc->offset;
    const uint16_t slot = SlotOf(c, f);
    // Without a marker the stored reference wins over whatever bytes the caller's record has in
    // that field.
    if (slot)
      std::memcpy(field, c->blobSlots[slot].committed, kMemoReferenceSize);
    else if (old)
      std::memcpy(field, old + f.desc->offset, kMemoReferenceSize);
    else
      StoreMemoReference(field, 0);
    return 0;
  });
}

Result FinishRecordBlobs(TableCursor* c, const uint8_t* old, bool written) {
  if (!c->fieldBlobSlot) return 0;
  Result result = 0;
  MemoFile* memo = c->file->memo;
  for (uint16_t k = 0; k < c->layout.fieldCount; ++k) {
    const uint16_t slot = c->fieldBlobSlot[k];
    c->fieldBlobSlot[k] = 0;
    // An unwritten record still gives up its slots, but its BLOBs keep their reference and no old
    // value is freed.
    if (!slot || !written) continue;
    BlobSlot& s = c->blobSlots[slot];
    const uint8_t* replaced = old ? old + c->layout.physical[k].offset : nullptr;
    uint32_t before = 0, after = 0;
    // A value rewritten in its own blocks (FPT) is not freed.
    const bool moved = replaced && ParseMemoReference(replaced, &before) && before != 0 &&
                       !(ParseMemoReference(s.committed, &after) && after == before);
    if (s.committedChanged && s.openMode != kNewValueMode && moved && memo)
      if (Result r = memo->ops->FreeValue(memo, replaced); r && !result) result = r;
    // The next CheckRecordBlobs compares this with the stored record, so a second write through
    // the same open BLOB would fail if it stayed old.
    std::memcpy(s.reference, s.committed, kMemoReferenceSize);
  }
  c->fieldsWithMarkers = 0;
  return result;
}
