// What a Cursor holds of the driver: the cursor adapter the driver opened, whose operations
// every call goes through, and the Engine whose lock serialises the calls.
#pragma once
#include "adapter/cursor_adapter.h"
#include "engine_driver.h"
#include "orval/cursor.h"
#include "orval/database.h"

namespace orval {

// The record properties a read fills: sequence number, physical record number, status, a
// word, and the deleted flag.
constexpr size_t kRecPropsSize = 14;
constexpr size_t kRecPropsRecNo = 4;
constexpr size_t kRecPropsDeleted = 12;

struct Cursor::Adapter {
  CursorAdapter* object = nullptr;
  Engine* engine = nullptr;
  const AdapterOps* ops() const { return object->ops; }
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
