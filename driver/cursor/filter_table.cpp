#include "cursor/filter_table.h"

#include "expr/expr_value.h"
#include "keys/make_key.h"
#include "storage/dbf/dbf_file.h"

namespace {

TableCursor* CursorOf(FilterTable* t) { return reinterpret_cast<CursorFilterTable*>(t)->cursor; }

// The field's converters of the engine's logical types, whatever the cursor's mode.
const FieldFunctions* FunctionsOf(FilterTable* t, uint16_t field) {
  const FieldLayout& layout = CursorOf(t)->layout;
  return field >= 1 && field <= layout.fieldCount ? &layout.functions[field - 1] : nullptr;
}

// Orders are not opened by cursors yet, so no index answers a comparison and nothing is
// scanned; a filter's tree is then answered record by record.
void* FindFieldIndex(FilterTable*, uint16_t) { return nullptr; }
void* FindExpressionIndex(FilterTable*, const char*, uint16_t*, uint16_t*) { return nullptr; }
Result BuildKey(FilterTable*, void*, const uint8_t*, uint8_t*, uint16_t*) { return ErrNotSupported; }
Result FillRangeBitmap(FilterTable*, void*, const IndexRange*, RecordSet*) { return ErrNotSupported; }

Result PutField(FilterTable* t, uint16_t field, uint8_t* record, const void* value) {
  const FieldFunctions* f = FunctionsOf(t, field);
  if (!f || !f->logical.put) return ErrInvalidType;
  const FieldDesc& d = t->physical[field - 1];
  return f->logical.put(value, record + d.offset, d.units1, d.units2);
}

Result GetField(FilterTable* t, uint16_t field, const uint8_t* record, void* value, uint16_t* blank) {
  const FieldFunctions* f = FunctionsOf(t, field);
  if (!f || !f->logical.get) return ErrInvalidType;
  const FieldDesc& d = t->physical[field - 1];
  const Result r = f->logical.get(record + d.offset, value, d.units1, d.units2);
  if (blank) *blank = r == ErrFieldBlank ? 1 : 0;
  return r == ErrFieldBlank ? Result{0} : r;
}

Result NumberKey(FilterTable*, uint16_t keyType, double value, uint8_t* key, uint16_t* keyLength) {
  const bool decimal = keyType == 0x211;
  const uint16_t length = decimal ? 12 : kDoubleKeyLength;
  if (!MakeKey(nullptr, 0, MakeFloat(value), key, length, decimal)) return ErrKeyBuildFailed;
  *keyLength = length;
  return 0;
}

constexpr FilterTableOps kCursorFilterTableOps = {
    .FindFieldIndex = FindFieldIndex,
    .FindExpressionIndex = FindExpressionIndex,
    .PutField = PutField,
    .GetField = GetField,
    .BuildKey = BuildKey,
    .NumberKey = NumberKey,
    .FillRangeBitmap = FillRangeBitmap,
};

}  // namespace

bool IsOnlyUser(const TableCursor* c) { return c->shareMode == kShareExclusive || c->file->unshared != 0; }

void MakeCursorFilterTable(TableCursor* c, CursorFilterTable* out) {
  const DbfFile* f = c->file;
  out->table = FilterTable{&kCursorFilterTableOps, f->fieldCount,  f->nativeDescs,
                           f->logicalDescs,        f->recordCount, static_cast<uint16_t>(IsOnlyUser(c) ? 1 : 0),
                           c->scratchRecord,       f->recordLength};
  out->cursor = c;
}
