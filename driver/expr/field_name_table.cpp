#include "expr/field_name_table.h"

#include <cstring>

#include "abi/field_types.h"
#include "lgx01.h"

namespace {

unsigned Bucket(const char* name) {
  unsigned h = 0;
  for (const char* p = name; *p; ++p) h = (h * 31 + static_cast<unsigned char>(*p)) % kFieldHashBuckets;
  return h;
}

// name cut to kMaxFieldNameLookup characters and upper-cased into out.
void Normalise(const char* name, size_t length, uint32_t ld, char* out) {
  size_t n = 0;
  while (n < length && n < kMaxFieldNameLookup && name[n] != '\0') ++n;
  std::memcpy(out, name, n);
  out[n] = '\0';
  lgx01::UpperText(ld, out);
}

}  // namespace

ExprValue FieldReferenceCell(const FieldDesc& desc, uint16_t slot, uint16_t fieldNumber) {
  uint8_t tag = TagArgCount;
  uint16_t width = desc.units1;
  switch (desc.type) {
    case PhysCharacter: tag = TagCharField; break;
    case PhysNumeric: tag = TagNumericField; break;
    case PhysFloat: tag = TagFloatField; break;
    case PhysLogical:
      tag = TagLogicalField;
      width = 3;
      break;
    case PhysDate:
      tag = TagDateField;
      width = 8;
      break;
    case PhysMemo:
    case PhysOle:
    case PhysBinary:
      tag = TagMemoField;
      width = 10;
      break;
    case PhysLockInfo: tag = TagLockField; break;
    default: break;
  }
  return MakeFieldRef(tag, FieldRef{slot, fieldNumber, desc.offset, width, static_cast<uint8_t>(desc.units2)});
}

void FieldNameTableInit(FieldNameTable* table, FieldSlot* slots, uint16_t capacity) {
  table->slots = slots;
  table->capacity = capacity;
  table->count = 0;
  for (uint16_t& b : table->buckets) b = kNoSlot;
}

ExprError FieldNameTableFill(FieldNameTable* table, const FieldDesc* fields, uint16_t count, uint32_t ld) {
  for (uint16_t i = 0; i < count; ++i) {
    if (fields[i].type == PhysLockInfo) continue;
    if (table->count >= table->capacity) return ExprNameTableFull;
    const uint16_t slot = table->count++;
    FieldSlot& s = table->slots[slot];
    Normalise(fields[i].name, sizeof fields[i].name, ld, s.name);
    s.ref = FieldReferenceCell(fields[i], slot, i);
    s.next = kNoSlot;
    // Appended at the chain's end, so that of two equal names the first field is found.
    uint16_t* link = &table->buckets[Bucket(s.name)];
    while (*link != kNoSlot) link = &table->slots[*link].next;
    *link = slot;
  }
  return ExprOk;
}

int FieldNameTableFind(const FieldNameTable* table, const char* name, size_t length, uint32_t ld) {
  char key[kMaxFieldNameLookup + 1];
  Normalise(name, length, ld, key);
  for (uint16_t slot = table->buckets[Bucket(key)]; slot != kNoSlot; slot = table->slots[slot].next) {
    if (std::strcmp(table->slots[slot].name, key) == 0) return slot;
  }
  return -1;
}
