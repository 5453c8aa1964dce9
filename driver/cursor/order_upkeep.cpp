#include "cursor/order_upkeep.h"

#include <algorithm>
#include <cstring>

#include "cursor/index_order.h"

namespace {

// An order whose tag could not take or give back a key holds keys no one can trust: its tag
// and its index file are marked out of date, so that its keys are not used again until the
// index is rebuilt (and no later change touches them).
void Suspend(IndexOrder* o) { static_cast<void>(o->ops->SetRebuildFlag(o, 1, 1)); }

// The order had the key of the record removed and its other key put in: after a failure, or
// for a new record that is not written, the record's entry goes back to what it was.
Result RestoreKey(IndexOrder* o, uint32_t n, bool newRecord) {
  if (newRecord) {
    std::memcpy(o->oldKey, o->newKey, sizeof o->oldKey);
    o->oldInFor = o->newInFor;
    o->newInFor = 0;
    return o->ops->ReplaceKey(o, n, nullptr, nullptr, 0);
  }
  std::swap(o->oldKey, o->newKey);
  std::swap(o->oldInFor, o->newInFor);
  const Result r = o->ops->ReplaceKey(o, n, nullptr, nullptr, 0);
  std::swap(o->oldKey, o->newKey);
  std::swap(o->oldInFor, o->newInFor);
  return r;
}

// Restores every changed order up to and including last (the whole list when null); every
// order from which the key could not be taken back is suspended, and so is last itself when
// suspendLast is set.
void RestoreKeys(TableCursor* c, uint32_t n, bool newRecord, IndexOrder* last, bool suspendLast) {
  for (IndexOrder* o = c->orders; o; o = o->next) {
    if (o->changed && (RestoreKey(o, n, newRecord) != 0 || (o == last && suspendLast))) Suspend(o);
    if (o == last) return;
  }
}

// Whether the order's entry for the record stays as it is.
Result KeyUnchanged(IndexOrder* o, bool newRecord, uint16_t* equal) {
  if (newRecord) {
    *equal = o->newInFor ? 0 : 1;
    return 0;
  }
  // Outside the FOR condition before and after: the record has no entry either way.
  if (!o->oldInFor && !o->newInFor) {
    *equal = 1;
    return 0;
  }
  return o->ops->KeysEqual(o, 0, 0, 0, 0, 0, 0, equal);
}

}  // namespace

Result BeginKeyChanges(TableCursor* c, uint32_t n, const uint8_t* old, const uint8_t* now) {
  for (IndexOrder* o = c->orders; o; o = o->next) o->changed = 0;
  for (IndexOrder* o = c->orders; o; o = o->next) {
    Result r = 0;
    o->oldInFor = 0;
    if (old) r = o->ops->ComputeKey(o, old, n, o->oldKey, &o->oldInFor);
    if (r == 0) r = o->ops->ComputeKey(o, now, n, o->newKey, &o->newInFor);
    uint16_t equal = 1;
    if (r == 0) r = KeyUnchanged(o, old == nullptr, &equal);
    if (r == 0 && !equal) {
      r = o->ops->BeginUpdate(o);
      if (r == 0) o->changed = 1;
    }
    if (r) {
      static_cast<void>(EndKeyChanges(c, false));
      return r;
    }
  }
  return 0;
}

Result ApplyKeyChanges(TableCursor* c, uint32_t n, uint16_t keepPosition, bool newRecord) {
  for (IndexOrder* o = c->orders; o; o = o->next) {
    if (!o->changed) continue;
    Result r = newRecord ? o->ops->InsertKey(o, nullptr, n, keepPosition)
                         : o->ops->ReplaceKey(o, n, nullptr, nullptr, keepPosition);
    if (r) {
      RestoreKeys(c, n, newRecord, o, true);
      return r;
    }
  }
  // The index files are written before the record is: a record never stands in the table
  // with keys its index could not take.
  for (IndexOrder* o = c->orders; o; o = o->next) {
    if (!o->changed) continue;
    if (Result r = o->ops->FlushTag(o)) {
      RestoreKeys(c, n, newRecord, nullptr, false);
      for (IndexOrder* each = c->orders; each; each = each->next)
        if (each->changed) Suspend(each);
      return r;
    }
  }
  return 0;
}

void UndoKeyChanges(TableCursor* c, uint32_t n, bool newRecord) { RestoreKeys(c, n, newRecord, nullptr, false); }

Result EndKeyChanges(TableCursor* c, bool written) {
  Result first = 0;
  for (IndexOrder* o = c->orders; o; o = o->next) {
    if (!o->changed) continue;
    if (Result r = o->ops->EndUpdate(o); r && !first) {
      first = r;
      Suspend(o);
    }
    if (!written) o->changed = 0;
  }
  return first;
}

void SuspendOrders(TableCursor* c) {
  for (IndexOrder* o = c->orders; o; o = o->next) {
    Suspend(o);
    static_cast<void>(o->ops->FlushTag(o));
  }
}
