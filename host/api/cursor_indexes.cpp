// Indexes added to the cursor's table, dropped and built again, through the adapter's AddIndex
// and RegenerateIndexes operations; the table packed and emptied, which makes them again.
#include "cursor_internal.h"
#include "index_desc.h"

namespace orval {

namespace {
// Changes the table's indexes and rewrites the table through the adapter's operations. Adding,
// dropping and rebuilding one tag share ChangeIndex and differ in the kind code it hands to
// AddIndex. The driver is reached only under the Engine's lock and after Begin, which puts its
// cursor back on the shown record when Next had read ahead.
constexpr uint16_t kPerform = 1;
constexpr uint16_t kKindAdd = 1;
constexpr uint16_t kKindDrop = 4;
constexpr uint16_t kKindRebuild = 5;
}  // namespace

Status Cursor::ChangeIndex(const TagSpec& tag, uint16_t kind) {
  uint8_t desc[kIndexDescSize];
  // Built before the lock is taken, so a tag that cannot be described fails without touching the
  // driver.
  if (Status s = detail::IndexDescOf(tag, desc); !s.ok()) return s;
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  if (Result r = adapter_->ops()->AddIndex(adapter_->object, kPerform, kind, desc, nullptr, nullptr, 0))
    return Failure(r);
  return Status();
}

Status Cursor::AddIndex(const TagSpec& tag) { return ChangeIndex(tag, kKindAdd); }
Status Cursor::DropIndex(const TagSpec& tag) { return ChangeIndex(tag, kKindDrop); }
Status Cursor::RebuildIndex(const TagSpec& tag) { return ChangeIndex(tag, kKindRebuild); }

Status Cursor::RebuildIndexes() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  uint16_t filterReferred = 0;
  if (Result r = adapter_->ops()->RegenerateIndexes(adapter_->object, &filterReferred)) return Failure(r);
  return Status();
}

Status Cursor::Pack() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  // Cleared before the call, so even a failed pack leaves the Cursor on no record until a move
  // reads one.
  onRecord_ = false;
  if (Result r = adapter_->ops()->PackTable(adapter_->object, 1)) return Failure(r);
  return Status();
}

Status Cursor::Zap() {
  auto lock = adapter_->Lock();
  if (Status s = Begin(); !s.ok()) return s;
  onRecord_ = false;
  if (Result r = adapter_->ops()->EmptyTable(adapter_->object)) return Failure(r);
  return Status();
}

}  // namespace orval
