/*
 * Gives the filter optimiser its view of a cursor's table through a table of functions. The
 * lookups hand out one of the cursor's open orders as an opaque index, which BuildKey and
 * FillRangeBitmap cast back, so an index must come from these lookups and its order must still be
 * open. Constants pass through the logical field converters on their way into and out of a record
 * image. Keys are then computed from such an image or straight from a number, and a key range
 * fills a record set.
 */
#include "cursor/filter_table.h"

#include <cctype>
#include <cstring>

#include "abi/byte_order.h"
#include "abi/index_keys.h"
#include "cursor/index_order.h"
#include "cursor/order_list.h"
#include "expr/expr_value.h"
#include "keys/make_key.h"
#include "storage/dbf/dbf_file.h"

namespace {

// The cast holds because table is the first member of CursorFilterTable. A FilterTable that stands
// alone, outside that struct, must not be passed to these functions.
TableCursor* CursorOf(FilterTable* t) { return reinterpret_cast<CursorFilterTable*>(t)->cursor; }

// The field's converters of the engine's logical types, whatever the cursor's mode.
const FieldFunctions* FunctionsOf(FilterTable* t, uint16_t field) {
  const FieldLayout& layout = CursorOf(t)->layout;
  // Field numbers count from 1, so 0 and numbers past the layout's count give null instead of
  // reading outside the array.
  return field >= 1 && field <= layout.fieldCount ? &layout.functions[field - 1] : nullptr;
}

// An order the optimiser may scan: every record has its key in it, in ascending order, so a
// range of keys is exactly the records whose values lie in it. Unique, descending, FOR and
// out-of-date tags are passed over, as the cursor's field lookups pass them over.
bool HoldsEveryRecord(const uint8_t* desc) {
  return LoadLe16(desc + kIndexDescUnique) == 0 && LoadLe16(desc + kIndexDescDescending) == 0 &&
         LoadLe16(desc + kIndexDescSubset) == 0 && LoadLe16(desc + kIndexDescOutOfDate) == 0;
}

// A key expression in a form two spellings of it share: letters outside string literals in
// upper case, blanks outside them dropped; false when it does not fit the room of a tag's.
constexpr size_t kExpressionRoom = kIndexDescExpressionSize + 1;
// Stops at size or at a NUL, since a description's text may fill its room without a terminator.
// For example, upper( Name )+' a' becomes UPPER(NAME)+' a', with the blank inside the literal
// kept.
bool CanonicalExpression(const char* text, size_t size, char (&out)[kExpressionRoom]) {
  size_t n = 0;
  char quote = 0;
  for (size_t i = 0; i < size && text[i]; ++i) {
    char ch = text[i];
    if (quote) {
      // Only the character that opened a literal closes it, so an apostrophe inside double quotes
      // does not end the literal.
      if (ch == quote) quote = 0;
    } else if (ch == '\'' || ch == '"') {
      quote = ch;
    } else if (ch == ' ' || ch == '\t') {
      continue;
    } else {
      ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    }
    // One byte is held back for the terminator.
    if (n + 1 >= kExpressionRoom) return false;
    out[n++] = ch;
  }
  out[n] = '\0';
  return true;
}

// A failed lookup counts as no index, not as an error.
void* FindFieldIndex(FilterTable* t, uint16_t field) {
  TableCursor* c = CursorOf(t);
  IndexOrder* o = nullptr;
  if (FindOrderByKey(c, field, 0, 0, &o) != 0) return nullptr;
  return o;
}

// The first match in the cursor's order list wins. keyType and keyLength are written only when an
// order is returned.
void* FindExpressionIndex(FilterTable* t, const char* text, uint16_t* keyType, uint16_t* keyLength) {
  char wanted[kExpressionRoom], held[kExpressionRoom];
  if (!CanonicalExpression(text, std::strlen(text), wanted)) return nullptr;
  uint8_t desc[kIndexDescSize];
  for (IndexOrder* o = CursorOf(t)->orders; o; o = o->next) {
    if (o->ops->GetOrderDesc(o, desc) != 0 || !HoldsEveryRecord(desc)) continue;
    const auto* expression = reinterpret_cast<const char*>(desc + kIndexDescKeyExpression);
    if (!CanonicalExpression(expression, kIndexDescExpressionSize, held) || std::strcmp(held, wanted) != 0) continue;
    *keyType = LoadLe16(desc + kIndexDescKeyType);
    *keyLength = LoadLe16(desc + kIndexDescKeyLength);
    return o;
  }
  return nullptr;
}

// The length is checked against kMaxRangeKey before ComputeKey writes, so key needs room for that
// many bytes. keyLength is set only on success.
Result BuildKey(FilterTable*, void* index, const uint8_t* record, uint8_t* key, uint16_t* keyLength) {
  auto* o = static_cast<IndexOrder*>(index);
  uint16_t length = 0, entrySize = 0;
  if (Result r = o->ops->GetKeyLayout(o, &length, &entrySize)) return r;
  if (length > kMaxRangeKey) return ErrKeyBuildFailed;
  uint16_t inFor = 0;
  if (Result r = o->ops->ComputeKey(o, record, 0, key, &inFor)) return r;
  *keyLength = length;
  return 0;
}

// An open end of the range is passed as a null key. Both bounds are given at the full keyLength.
Result FillRangeBitmap(FilterTable*, void* index, const IndexRange* range, RecordSet* set) {
  auto* o = static_cast<IndexOrder*>(index);
  return o->ops->FillRangeBitmap(o, 1, 0, range->keyLength, range->hasLow ? range->lowKey : nullptr, range->includeLow,
                                 0, range->keyLength, range->hasHigh ? range->highKey : nullptr, range->includeHigh,
                                 set);
}

// FunctionsOf checks the field number, so it must succeed before physical is indexed with field -
// 1.
Result PutField(FilterTable* t, uint16_t field, uint8_t* record, const void* value) {
  const FieldFunctions* f = FunctionsOf(t, field);
  if (!f || !f->logical.put) return ErrInvalidType;
  const FieldDesc& d = t->physical[field - 1];
  return f->logical.put(value, record + d.offset, d.units1, d.units2);
}

// A blank field is a success here: ErrFieldBlank becomes 0 and *blank becomes 1. A caller that
// passes null for blank cannot tell the two apart.
Result GetField(FilterTable* t, uint16_t field, const uint8_t* record, void* value, uint16_t* blank) {
  const FieldFunctions* f = FunctionsOf(t, field);
  if (!f || !f->logical.get) return ErrInvalidType;
  const FieldDesc& d = t->physical[field - 1];
  const Result r = f->logical.get(record + d.offset, value, d.units1, d.units2);
  if (blank) *blank = r == ErrFieldBlank ? 1 : 0;
  return r == ErrFieldBlank ? Result{0} : r;
}

// Key type 0x211 gets a 12-byte decimal key; every other type gets a double key of
// kDoubleKeyLength bytes.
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
  // These values go by position, so their order must follow FilterTable's members. The record
  // count is the one known at this call.
  out->table = FilterTable{&kCursorFilterTableOps, f->fieldCount,  f->nativeDescs,
                           f->logicalDescs,        f->recordCount, static_cast<uint16_t>(IsOnlyUser(c) ? 1 : 0),
                           c->scratchRecord,       f->recordLength};
  out->cursor = c;
}
