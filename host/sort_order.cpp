// The order of the entries: the sort fields as the source cursor describes them, each with the
// comparison its slot 81 hands out and its direction.
#include <cstring>
#include <memory>
#include <new>

#include "abi/cursor_props.h"
#include "sort_internal.h"

namespace host::sort {
namespace {

// Reduces a comparison to -1, 0 or 1, so that Compare can negate it for a descending field;
// negating a routine's raw INT_MIN would overflow.
int Sign(int v) { return (v > 0) - (v < 0); }

}  // namespace

Result EntryOrder::Build(TableCursor* source, const SortParameters& parameters) {
  CursorOps* ops = CursorOpsOf(source);
  uint16_t entrySize = 0;
  if (Result r = ops->GetRecordSize(source, &entrySize)) return r;
  if (entrySize == 0) return ErrInvalidParameter;
  CursorProps props{};
  if (Result r = ops->GetCursorProps(source, &props)) return r;
  std::unique_ptr<FieldDesc[]> descs(new (std::nothrow) FieldDesc[props.fieldCount]);
  if (!descs) return ErrNoMemory;
  if (Result r = ops->GetFieldDescs(source, descs.get())) return r;

  fields_.clear();
  // Field numbers count from 1 and a 0 ends the list: 2, 1, 0 sorts by the second field, then by
  // the first.
  for (size_t i = 0; i < kSortMaxFields && parameters.fields[i] != 0; ++i) {
    const uint16_t number = parameters.fields[i];
    if (number > props.fieldCount) return ErrInvalidParameter;
    const FieldDesc& desc = descs[number - 1];
    // Compare and Prefix read the field without a check of their own, so its end must lie within
    // the entry: offset 6 with length 4 needs at least 10 bytes.
    if (desc.length == 0 || uint32_t{desc.offset} + desc.length > entrySize) return ErrInvalidParameter;
    SortKeyField field;
    field.offset = desc.offset;
    field.length = desc.length;
    field.descending = parameters.descending[i] != 0;
    uint16_t useDefault = 1;
    if (Result r = ops->GetFieldCompare(source, static_cast<int16_t>(number), 0, &field.routine, &useDefault)) return r;
    // The flag overrules whatever routine the slot stored; null selects the memcmp in Compare.
    if (useDefault) field.routine = nullptr;
    fields_.push_back(field);
  }
  // Prefix takes the first field unconditionally, so an empty list must not get through.
  if (fields_.empty()) return ErrInvalidParameter;
  entrySize_ = entrySize;
  return 0;
}

int EntryOrder::Compare(const uint8_t* a, const uint8_t* b) const {
  for (const SortKeyField& f : fields_) {
    const uint8_t* x = a + f.offset;
    const uint8_t* y = b + f.offset;
    int c = f.routine ? Sign(f.routine(0, 0, x, y, f.length)) : Sign(std::memcmp(x, y, f.length));
    if (c != 0) return f.descending ? -c : c;
  }
  return 0;
}

uint64_t EntryOrder::Prefix(const uint8_t* entry) const {
  const SortKeyField& f = fields_.front();
  if (f.routine) return 0;
  uint64_t v = 0;
  const size_t n = f.length < 8 ? f.length : 8;
  // The first byte goes to the top, so integer order equals memcmp order: a two-byte field 01 02
  // gives 0x0102000000000000. Shorter fields leave the same low bytes zero in every entry.
  for (size_t i = 0; i < n; ++i) v |= uint64_t{entry[f.offset + i]} << (56 - 8 * i);
  return f.descending ? ~v : v;
}

}  // namespace host::sort
