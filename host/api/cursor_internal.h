// What a Cursor holds of the driver: the cursor adapter the driver opened, whose operations
// every call goes through, and the Engine whose lock serialises the calls.
#pragma once
#include <cstddef>
#include <mutex>
#include <vector>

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

// Records Next read ahead in one block read of the driver, served one call at a time. While any
// is left, the driver's cursor stands after them; any other call of the cursor first puts it
// back on the record the Cursor shows (Cursor::Begin). Calls that leave records and position
// alone (the field values of the record buffer) use Cursor::BeginReading.
struct ReadAhead {
  std::vector<uint8_t> block;
  uint32_t count = 0;   // records in block
  uint32_t next = 0;    // the next to serve
  uint32_t first = 0;   // the record number of block's first record
  bool active = false;  // the driver's cursor stands after the block
  bool atEnd = false;   // the block read reached the table's end
  uint64_t call = 0;    // the Engine's count of position-changing calls when the block was read
};

struct Cursor::Adapter {
  CursorAdapter* object = nullptr;
  Engine* engine = nullptr;
  ReadAhead ahead;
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
