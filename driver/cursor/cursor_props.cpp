// The cursor-properties record and the field descriptors the engine sees.
#include "abi/cursor_props.h"

#include <cstring>

#include "cursor/cursor_lists.h"
#include "cursor/cursor_slots.h"
#include "cursor/table_rights.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file.h"

namespace {

// Cuts the text to fit and terminates it: with size 32, a text of 40 characters keeps its first
// 31. The size must be at least 1, because size - 1 would wrap at 0. Bytes after the terminator
// are left as they were.
void CopyText(char* to, size_t size, const char* from) {
  size_t n = strnlen(from, size - 1);
  std::memcpy(to, from, n);
  to[n] = 0;
}

// The rights word a field shows on a protected table: the one the rights set-up stored in the
// table field's physical descriptor; a map entry that names no table field has none.
uint16_t FieldRight(const TableCursor* c, uint16_t tableField) {
  return tableField ? c->layout.physical[tableField - 1].rights : kFieldRightNone;
}

}  // namespace

void LanguageDriverName(const DbfFile* f, char* out32) {
  char name[64] = {};
  // No driver and a failed name lookup both come out as an empty name, so callers get no error to
  // handle.
  if (!f->languageDriver || EngineLdGetName(f->languageDriver, name) != 0) name[0] = 0;
  CopyText(out32, 32, name);
}

Result GetCursorProps(TableCursor* c, CursorProps* record) {
  if (!record) return ErrInvalidParameter;
  const DbfFile* f = c->file;
  const TranslationState& t = c->translation;
  std::memset(record, 0, sizeof *record);
  CopyText(record->tableName, sizeof record->tableName, f->name);
  record->pathLength = static_cast<uint16_t>(strnlen(f->path, sizeof f->path));
  CopyText(record->driverType, sizeof record->driverType, kDriverTypeName);
  record->fieldCount = t.mapCount ? t.mapCount : f->fieldCount;
  // This size follows the translation mode, while bufferSize below follows the field map. With a
  // map set in logical mode, recordSize is still that of the whole table's logical record.
  record->recordSize = t.translationMode == kModePhysical ? f->recordLength : f->logicalRecordSize;
  record->bufferSize = t.mapCount ? t.mapRecordLength : f->recordLength;
  record->orderCount = CountOrders(c);
  record->openMode = c->openMode;
  record->shareMode = f->shareMode;
  record->softDelete = 1;
  record->includeDeleted = c->includeDeleted;
  record->translationMode = t.translationMode;
  record->accessRights = kAllAccessRights;
  record->tableRights = TableRightsWord(c);
  record->isProtected = IsProtected(f) ? 1 : 0;
  record->tableLevel = f->level;
  LanguageDriverName(f, record->languageDriver);
  record->fieldMapSet = t.mapCount ? 1 : 0;
  record->filterCount = c->filterCount;
  record->temporary = f->temporary;
  return 0;
}

Result GetFieldDescs(TableCursor* c, FieldDesc* descs) {
  if (!descs) return ErrInvalidParameter;
  const DbfFile* f = c->file;
  const TranslationState& t = c->translation;
  const uint16_t n = t.mapCount ? t.mapCount : f->fieldCount;
  for (uint16_t i = 0; i < n; ++i) {
    // A map entry carries the table's field number counted from 1, or 0 when it names no table
    // field. With a map of fields 3 and 1, i = 0 gives 3 and so reads logicalDescs[2] below.
    // Without a map the number cannot be 0.
    const uint16_t tableField = t.mapCount ? t.mapDescs[i].number : static_cast<uint16_t>(i + 1);
    if (t.translationMode == kModePhysical)
      descs[i] = t.mapCount ? t.mapDescs[i] : f->nativeDescs[i];
    else
      descs[i] = tableField ? f->logicalDescs[tableField - 1] : t.mapDescs[i];
    // Must follow the copy above, which would overwrite the rights word.
    if (t.rights) descs[i].rights = FieldRight(c, tableField);
  }
  // The descriptors copied from logicalDescs carry offsets of the unmapped record, so the mapped
  // fields are laid out again in map order. Lengths of 11, 8 and 2 give offsets 1, 12 and 20.
  if (t.translationMode != kModePhysical && t.mapCount) {
    uint16_t offset = 1;  // byte 0 of a record is the delete flag
    for (uint16_t i = 0; i < n; ++i) {
      descs[i].offset = offset;
      offset = static_cast<uint16_t>(offset + descs[i].length);
    }
  }
  return 0;
}
