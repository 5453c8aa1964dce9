/*
 * Keeps a cursor's index orders as a singly linked list on c->orders, where an order's place in
 * the list is its 1-based position. Searches by path and tag or by number meet in Locate, while a
 * search by field walks the list with ServesField. Descriptions leave through DescribeThroughMap,
 * which renumbers a single key field for the caller's field map. Under a field map or rights,
 * BuildOrderKey brings the caller's record into the table's stored form before the order computes
 * its key.
 */
#include "cursor/order_list.h"

#include <cstring>

#include "abi/byte_order.h"
#include "cursor/order_internal.h"
#include "engine/binding.h"
#include "storage/dbf/dbf_file.h"
#include "storage/index/index_file.h"

namespace {

// The order of a normalised index path and tag, and its position.
IndexOrder* OrderNamed(TableCursor* c, const char* key, const char* tag, uint16_t* position) {
  uint16_t n = 0;
  for (IndexOrder* o = c->orders; o; o = o->next) {
    ++n;
    uint16_t match = 0;
    // An order whose name check fails counts as no match and the search goes on, so its error does
    // not reach the caller.
    if (o->ops->MatchesName(o, 0, key, tag, &match) == 0 && match) {
      *position = n;
      return o;
    }
  }
  return nullptr;
}

IndexOrder* OrderAt(TableCursor* c, uint16_t number) {
  IndexOrder* o = c->orders;
  for (uint16_t n = 1; o && n < number; ++n) o = o->next;
  // Number 0 does not enter the loop and would yield the head, so it is turned into null here.
  // Number 3 steps twice, and a number past the end runs o to null.
  return number ? o : nullptr;
}

Result Locate(TableCursor* c, const char* path, const char* tag, uint16_t number, IndexOrder** order,
              uint16_t* position) {
  *order = nullptr;
  if (path) {
    char key[kMaxPath + 1];
    if (!*path || !IndexPathKey(path, key)) return ErrIndexNotFound;
    *order = OrderNamed(c, key, tag, position);
  } else {
    *order = OrderAt(c, number);
    *position = number;
  }
  return *order ? Result{0} : Result{ErrIndexNotFound};
}

bool ServesField(const IndexOrder* o, uint16_t field) {
  using order::DescWord;
  if (DescWord(o, kIndexDescUnique) || DescWord(o, kIndexDescDescending) || DescWord(o, kIndexDescSubset) ||
      order::OutOfDate(o))
    return false;
  // The key fields word is compared only when the key has a single field, and field 0 is refused
  // because it stands for an expression key.
  return field && DescWord(o, kIndexDescKeyFieldCount) == 1 && DescWord(o, kIndexDescKeyFields) == field;
}

// The description as the caller's field map numbers the fields.
void DescribeThroughMap(const TableCursor* c, IndexOrder* o, uint8_t* desc) {
  o->ops->GetOrderDesc(o, desc);
  const TranslationState& t = c->translation;
  if (!t.mapCount || LoadLe16(desc + kIndexDescKeyFieldCount) != 1) return;
  const uint16_t field = LoadLe16(desc + kIndexDescKeyFields);
  // Field 5 missing from the map becomes -5, stored as the word 0xFFFB; a map entry found below
  // replaces it with its own place, so index 2 gives 3.
  int16_t mapped = static_cast<int16_t>(-static_cast<int16_t>(field));
  for (uint16_t i = 0; i < t.mapCount; ++i)
    if (t.mapDescs[i].type != 0 && t.mapDescs[i].number == field) {
      mapped = static_cast<int16_t>(i + 1);
      break;
    }
  StoreLe16(desc + kIndexDescKeyFields, static_cast<uint16_t>(mapped));
}

}  // namespace

Result FindOrder(TableCursor* c, const char* path, const char* tag, uint16_t number, IndexOrder** order) {
  if (!order) return ErrInvalidParameter;
  uint16_t position = 0;
  return Locate(c, path, tag, number, order, &position);
}

Result GetOrderPosition(TableCursor* c, const char* path, const char* tag, uint16_t number, uint16_t* position) {
  if (!position) return ErrInvalidParameter;
  IndexOrder* o = nullptr;
  return Locate(c, path, tag, number, &o, position);
}

Result LinkOrder(TableCursor* c, IndexOrder* order, uint16_t* position) {
  if (!order) return ErrInvalidParameter;
  uint16_t n = 1;
  IndexOrder** end = &c->orders;
  for (; *end; end = &(*end)->next) ++n;
  // The order must not be on the list already: clearing its link would cut off the orders behind
  // it.
  order->next = nullptr;
  *end = order;
  if (position) *position = n;
  return 0;
}

Result FindOrderByKey(TableCursor* c, uint16_t field, uint16_t, uint16_t, IndexOrder** order) {
  if (!order) return ErrInvalidParameter;
  *order = nullptr;
  for (IndexOrder* o = c->orders; o; o = o->next)
    if (ServesField(o, field)) {
      *order = o;
      break;
    }
  return 0;
}

Result GetOrderDesc(TableCursor* c, uint16_t field, uint16_t byName, void* desc) {
  if (!desc) return ErrInvalidParameter;
  IndexOrder* o = nullptr;
  if (!byName) {
    // The status can be ignored because &o is not null, the one case FindOrderByKey refuses; a
    // miss shows as a null o below.
    FindOrderByKey(c, field, 0, 0, &o);
  } else {
    const DbfFile* f = c->file;
    if (field < 1 || field > f->fieldCount || !f->tagFlags || !f->tagFlags[field - 1]) return ErrIndexNotFound;
    char path[kMaxPath + 1];
    if (!dbf::CompanionPath(f->path, 'X', path, sizeof path)) return ErrIndexNotFound;
    if (FindOrder(c, path, c->fieldDescs[field - 1].name, 0, &o)) return ErrIndexNotFound;
  }
  if (!o) return ErrIndexNotFound;
  DescribeThroughMap(c, o, static_cast<uint8_t*>(desc));
  return 0;
}

Result GetOrderDescs(TableCursor* c, IndexOrder* order, void* descs) {
  if (!descs) return ErrInvalidParameter;
  auto* out = static_cast<uint8_t*>(descs);
  if (order) {
    DescribeThroughMap(c, order, out);
    return 0;
  }
  for (IndexOrder* o = c->orders; o; o = o->next, out += kIndexDescSize) DescribeThroughMap(c, o, out);
  return 0;
}

Result BuildOrderKey(TableCursor* c, IndexOrder* order, const uint8_t* record, uint8_t* key, uint16_t* inFor,
                     uint32_t recNo) {
  if (!order || !key) return ErrInvalidParameter;
  if (recNo == 0) recNo = c->currentRecNo;
  DbfFile* f = c->file;
  uint8_t* stored = nullptr;
  if (!record) {
    if (Result r = f->ops->ReadRecord(f, recNo, &stored)) return r;
    return order->ops->ComputeKey(order, stored, recNo, key, inFor);
  }
  const TranslationState& t = c->translation;
  if (!t.mapCount && !t.rights) return order->ops->ComputeKey(order, record, recNo, key, inFor);
  // The fields the caller's record does not carry keep what the table stores.
  auto* full = static_cast<uint8_t*>(EngineAlloc(f->recordLength));
  if (!full) return ErrNoMemory;
  // An order's InsertRecord asks with the record count plus one: with 10 records stored, recNo 11
  // fails the range test and the caller's fields go over blanks. A failed read falls back to
  // blanks too.
  if (recNo >= 1 && recNo <= f->recordCount && f->ops->ReadRecord(f, recNo, &stored) == 0)
    std::memcpy(full, stored, f->recordLength);
  else
    std::memset(full, ' ', f->recordLength);
  c->ops->PutRecordImage(c, record, full);
  const Result r = order->ops->ComputeKey(order, full, recNo, key, inFor);
  EngineFree(full);
  return r;
}
