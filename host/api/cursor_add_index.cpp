// Indexes added to the cursor's table through the adapter's AddIndex operation.
#include "cursor_internal.h"
#include "index_desc.h"

namespace orval {

namespace {
constexpr uint16_t kPerform = 1;
constexpr uint16_t kKindAdd = 1;
}  // namespace

Status Cursor::AddIndex(const TagSpec& tag) {
  uint8_t desc[kIndexDescSize];
  if (Status s = detail::IndexDescOf(tag, desc); !s.ok()) return s;
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (Result r = adapter_->ops()->AddIndex(adapter_->object, kPerform, kKindAdd, desc, nullptr, nullptr, 0))
    return Failure(r);
  return Status();
}

}  // namespace orval
