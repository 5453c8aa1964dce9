// GetProp and SetProp: the cursor's properties by identifier.
#include <algorithm>
#include <cstring>

#include "abi/cursor_props.h"
#include "cursor/cursor_lists.h"
#include "cursor/cursor_slots.h"
#include "cursor/filter_list.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file.h"

namespace {

constexpr uint16_t kDosPathSize = 82;

// Copies bytes rather than storing through a uint16_t pointer, so out needs no alignment.
void PutWord(uint8_t* out, uint16_t value) { std::memcpy(out, &value, sizeof value); }

// The size of a property, or 0 for an id GetProp does not know. A full path longer than the
// 82 bytes the engine reserves is given whole, never cut.
uint16_t PropSize(const TableCursor* c, uint32_t id) {
  // This list and the switch in FillProp must name the same ids. An id known here but not there
  // passes the size check and still ends in ErrNotSupported; one known there but not here is
  // refused by GetProp before FillProp runs.
  switch (id) {
    case kPropTableName: return 82;
    case kPropFullPath:
      return static_cast<uint16_t>(std::max<size_t>(kDosPathSize, strnlen(c->file->path, kMaxPath) + 1));
    case kPropLastUpdate: return 8;
    case kPropTableType:
    case kPropLanguageDriver:
    case kPropCursorName: return 32;
    case kPropTableLevel:
    case kPropTranslationMode:
    case kPropReserved6:
    case kPropReserved7:
    case kPropSoftDelete:
    case kPropCallbackFilter:
    case kPropShareMode:
    case kPropSuppressLockStamp: return 2;
    default: return 0;
  }
}

// Every level other than 3 and 4 takes the last name, so a table of level 7 reports VELLO5.
const char* TableType(uint16_t level) {
  switch (level) {
    case 3: return "VELLO3";
    case 4: return "VELLO4";
    default: return "VELLO5";
  }
}

// The header's last-update date at 00:00:00 as the engine's date-time.
Result LastUpdate(const TableCursor* c, uint8_t* out) {
  uint8_t year = 0, month = 0, day = 0;
  if (Result r = c->file->ops->GetLastUpdate(c->file, &year, &month, &day)) return r;
  // The header's year byte counts from 1900: 124 gives 2024, and 255, its largest value, gives
  // 2155.
  int32_t date = EngineEncodeDate(month, day, 1900 + year);
  if (date == 0) return ErrValueDoesNotFit;  // the header holds no valid date
  return EngineComposeDateTime(date, EngineEncodeTime(0, 0, 0), out);
}

// Relies on GetProp passing a zeroed buffer. The two reserved ids write nothing and therefore read
// as 0, and a short text is followed by zeros up to the property's full size.
Result FillProp(const TableCursor* c, uint32_t id, uint8_t* out) {
  const DbfFile* f = c->file;
  switch (id) {
    case kPropTableName: std::memcpy(out, f->name, sizeof f->name); return 0;
    case kPropTableType: std::strcpy(reinterpret_cast<char*>(out), TableType(f->level)); return 0;
    case kPropTableLevel: PutWord(out, f->level); return 0;
    case kPropFullPath: std::strcpy(reinterpret_cast<char*>(out), f->path); return 0;
    case kPropTranslationMode: PutWord(out, c->translation.translationMode); return 0;
    case kPropReserved6:
    case kPropReserved7: return 0;
    case kPropLastUpdate: return LastUpdate(c, out);
    case kPropSoftDelete: PutWord(out, c->includeDeleted); return 0;
    case kPropLanguageDriver: LanguageDriverName(f, reinterpret_cast<char*>(out)); return 0;
    case kPropCursorName: std::memcpy(out, c->cursorName, sizeof c->cursorName); return 0;
    case kPropCallbackFilter: PutWord(out, c->callbackFilterMode); return 0;
    case kPropShareMode: PutWord(out, c->shareMode); return 0;
    case kPropSuppressLockStamp: PutWord(out, c->suppressLockStamp); return 0;
    default: return ErrNotSupported;
  }
}

// Only physical (0) and logical (2) values exist; anything else would leave the field code
// with a mode it cannot serve.
Result SetTranslationMode(TableCursor* c, uintptr_t value) {
  if (value != kModePhysical && value != kModeLogical) return ErrNotSupported;
  // The mode was checked first, so a refused value changes nothing. The cursor's own descriptors
  // take precedence over the file's native ones in both modes.
  c->fieldDescs = c->ownDescs ? c->ownDescs : c->file->nativeDescs;
  c->translation.translationMode = static_cast<uint16_t>(value);
  return 0;
}

Result SetCursorName(TableCursor* c, uintptr_t value, uint16_t length) {
  const auto* name = reinterpret_cast<const char*>(value);
  // A non-zero length or a null name is accepted as a success that leaves the name as it was.
  if (length != 0 || !name) return 0;
  size_t n = strnlen(name, kCursorNameSize);
  // A name that fills the whole array would leave no room for the terminator, so it is refused,
  // not shortened.
  if (n >= kCursorNameSize) return ErrInvalidParameter;
  std::memcpy(c->cursorName, name, n);
  c->cursorName[n] = 0;
  return 0;
}

Result SetCallbackFilterMode(TableCursor* c, uintptr_t value) {
  const uint16_t flag = value ? 1 : 0;
  // Any non-zero value counts as 1, so going from 1 to 5 is no change and neither tells the orders
  // nor rebuilds.
  if (flag == c->callbackFilterMode) return 0;
  c->callbackFilterMode = flag;
  // The new mode is already stored here and stays in force if an order reports a failure; the
  // rebuild below is then skipped.
  if (Result r = TellOrdersProp(c, kPropCallbackFilter, flag)) return r;
  if (c->filterState == 2 && c->bitmapValid) return c->ops->RebuildFilterBitmap(c, 1);
  return 0;
}

}  // namespace

Result GetProp(TableCursor* c, uint32_t id, uint16_t bufferLength, void* buffer, uint16_t* returned) {
  // These two properties have a size that depends on the cursor's filters, so they do their own
  // size reporting and bypass PropSize.
  if (id == kPropFilterPlans) return GetFilterPlans(c, bufferLength, buffer, returned);
  if (id == kPropFilterRanges) return GetFilterRanges(c, bufferLength, buffer, returned);
  const uint16_t size = PropSize(c, id);
  if (!size) return ErrNotSupported;
  // Set before the buffer is looked at, so a caller can learn the size with a null buffer, and
  // also when the call ends in ErrBufferTooSmall.
  if (returned) *returned = size;
  if (!buffer) return 0;
  if (bufferLength < size) return ErrBufferTooSmall;
  auto* out = static_cast<uint8_t*>(buffer);
  // Filled here first and copied out whole, so a failing FillProp leaves the caller's buffer
  // untouched. The extra byte holds the terminator of a path of kMaxPath characters.
  uint8_t value[kMaxPath + 1] = {};
  if (Result r = FillProp(c, id, value)) return r;
  std::memcpy(out, value, size);
  return 0;
}

Result SetProp(TableCursor* c, uint32_t id, uintptr_t value, uint16_t length) {
  switch (id) {
    case kPropTranslationMode: return SetTranslationMode(c, value);
    case kPropReserved6:
    case kPropReserved7: return 0;
    case kPropSoftDelete:
      // The cursor's word is stored before the orders are told, and it keeps the new value even if
      // one of them fails.
      c->includeDeleted = static_cast<uint16_t>(value);
      return TellOrdersSoftDelete(c, c->includeDeleted);
    case kPropCursorName: return SetCursorName(c, value, length);
    case kPropCallbackFilter: return SetCallbackFilterMode(c, value);
    case kPropShareMode: return ChangeCursorShareMode(c, static_cast<uint16_t>(value));
    case kPropSuppressLockStamp: c->suppressLockStamp = static_cast<uint16_t>(value); return 0;
    default: return ErrNotSupported;
  }
}
