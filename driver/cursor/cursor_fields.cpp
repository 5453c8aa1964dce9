// The field-translation slots of a cursor: each hands the cursor's translation state and the
// table's field layout to the field code.
#include "cursor/cursor_slots.h"
#include "fields/field_access.h"
#include "fields/field_map.h"
#include "fields/record_image.h"

Result CursorGetField(TableCursor* c, int16_t field, const uint8_t* record, void* value, uint16_t* blank) {
  return GetField(c->translation, c->layout, field, record, value, blank);
}

Result CursorPutField(TableCursor* c, int16_t field, uint8_t* record, const void* value) {
  return PutField(c->translation, c->layout, field, record, value);
}

Result CursorIsFieldBlank(TableCursor* c, int16_t field, const uint8_t* bytes, uint16_t* blank) {
  return IsFieldBlank(c->translation, c->layout, field, bytes, blank);
}

namespace {

// The record-image slots, one per routine of the field code: the cursor's copy of the table
// names the variant in force, so that a field map or rights show in the slots themselves.
template <RecordImageProc Routine>
void ImageSlot(TableCursor* c, const uint8_t* source, uint8_t* destination) {
  Routine(c->translation, c->layout, source, destination);
}

using ImageSlotProc = void (*)(TableCursor*, const uint8_t*, uint8_t*);

ImageSlotProc SlotFor(RecordImageProc routine) {
  if (routine == MapGetImage) return ImageSlot<MapGetImage>;
  if (routine == MapPutImage) return ImageSlot<MapPutImage>;
  if (routine == RightsGetImage) return ImageSlot<RightsGetImage>;
  if (routine == RightsPutImage) return ImageSlot<RightsPutImage>;
  if (routine == PlainPutImage) return CursorPutRecordImage;
  return CursorGetRecordImage;
}

}  // namespace

void SyncRecordImageSlots(TableCursor* c) {
  c->ops->PutRecordImage = SlotFor(c->translation.putImage);
  c->ops->GetRecordImage = SlotFor(c->translation.getImage);
}

Result CursorSetFieldMap(TableCursor* c, uint16_t count, const FieldDesc* descs) {
  Result r = SetFieldMap(&c->translation, c->layout, count, descs);
  SyncRecordImageSlots(c);
  return r;
}

void CursorPutRecordImage(TableCursor* c, const uint8_t* source, uint8_t* destination) {
  PlainPutImage(c->translation, c->layout, source, destination);
}

void CursorGetRecordImage(TableCursor* c, const uint8_t* source, uint8_t* destination) {
  PlainGetImage(c->translation, c->layout, source, destination);
}

Result CursorGetFieldCompare(TableCursor* c, int16_t field, uint16_t kind, FieldCompareProc* routine,
                             uint16_t* useDefault) {
  return GetFieldCompare(c->translation, c->layout, field, kind, routine, useDefault);
}

Result CursorGetFieldFilterCompare(TableCursor* c, int16_t field, uint16_t kind, FieldCompareProc* routine,
                                   uint16_t* useDefault) {
  return GetFieldFilterCompare(c->translation, c->layout, field, kind, routine, useDefault);
}
