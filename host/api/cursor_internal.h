// What a Cursor holds of the driver: the cursor adapter the driver opened, whose operations
// every call goes through, and the Engine whose lock serialises the calls.
#pragma once
#include <cstddef>
#include <mutex>

#include "abi/cursor_adapter.h"
#include "abi/cursor_props.h"
#include "abi/expression_object.h"
#include "engine_impl.h"
#include "orval/cursor.h"
#include "orval/database.h"
#include "sessions.h"

namespace orval {

// The record properties a read fills.
constexpr size_t kRecPropsSize = sizeof(RecordProps);
constexpr size_t kRecPropsRecNo = offsetof(RecordProps, recNo);
constexpr size_t kRecPropsDeleted = offsetof(RecordProps, deleted);

struct Cursor::Adapter {
  CursorAdapter* object = nullptr;
  Engine* engine = nullptr;
  const AdapterOps* ops() const { return object->ops; }
  // The Engine's lock, or none once the Engine has let the cursor go.
  std::unique_lock<std::recursive_mutex> Lock() const {
    if (!engine) return {};
    return std::unique_lock(engine->impl_->mutex);
  }
};

// The current session waits for locks as asked while it lives, then as before.
class LockWaitFor {
 public:
  explicit LockWaitFor(uint32_t waitMs) : client_(host::CurrentSession()), before_(host::LockWait(client_)) {
    host::SetLockWait(client_, waitMs);
  }
  ~LockWaitFor() { host::SetLockWait(client_, before_); }
  LockWaitFor(const LockWaitFor&) = delete;
  LockWaitFor& operator=(const LockWaitFor&) = delete;

 private:
  uint32_t client_;
  uint32_t before_;
};

// A cursor's filter: the handle the driver gave it and the driver's expression object of its
// condition, which the filter's callback asks about each record the filter code does not
// decide, counting the records it could not evaluate.
struct CursorFilter {
  void* handle = nullptr;
  ExpressionObject* object = nullptr;
  uint32_t failures = 0;
  uint32_t firstFailure = 0;
};

// The code page a table's text is in, by its header's language id and its language driver's
// code page: another program's code-page mark names its own; 0 when the mark names none.
uint16_t CodePageOfTable(uint8_t languageId, uint16_t languageDriverCodePage);

namespace detail {
// The locks other processes and programs hold on the table file at path (LockInfo::OtherProgram),
// appended to locks; this process's own are left out.
Status ProbeOtherPrograms(const std::string& path, std::vector<LockInfo>* locks);
}  // namespace detail

}  // namespace orval
