// The reread: the table's changes made by other users become visible, and the application is
// told once for every change it has not seen through this cursor.
#include "abi/callbacks.h"
#include "adapter/adapter_forward.h"
#include "adapter/adapter_slots.h"
#include "engine/binding.h"

namespace {

void NotifyTableChanged(CursorAdapter* a) {
  uint32_t handle = 0;
  Ops(a).GetEngineCursorHandle(a->tableCursor, &handle);
  uint16_t answer = 0;
  if (EngineInvokeCallback(handle, 0, kCallbackTableChanged, 0, nullptr, &answer) != 0) return;
  // An application that declines the first form is asked with the second.
  if (answer == kCallbackAnswerDeclined)
    EngineInvokeCallback(handle, 0, kCallbackTableChangedAgain, 0, nullptr, &answer);
}

}  // namespace

Result AdapterReread(CursorAdapter* a) {
  Result r = Ops(a).RereadTable(a->tableCursor);
  if (r) return r;
  uint16_t counter = 0;
  if (Ops(a).GetChangeCounter(a->tableCursor, &counter) != 0 || counter == a->changeStamp) return 0;
  a->changeStamp = counter;
  NotifyTableChanged(a);
  return 0;
}
