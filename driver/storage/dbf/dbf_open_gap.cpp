// Room for a record inserted in front of others (slot 24): after AppendRecords, every record
// from the last down to the given one moves one place up, the last first, so that no record is
// overwritten before it has moved. A failure moves back what had moved.
#include <cstring>
#include <vector>

#include "storage/dbf/dbf_file_internal.h"

namespace dbf {

Result OpenGap(DbfFile* f, uint32_t record) {
  if (f->failed) return ErrFileUnusable;
  if (f->readOnly) return ErrReadOnlyTable;
  if (f->recordPinned) return ErrInvalidState;
  const uint32_t count = HeaderCount(f);
  if (record == 0 || record > count) return ErrInvalidParameter;
  std::vector<uint8_t> moving(f->recordLength);
  auto move = [&](uint32_t from, uint32_t to) -> Result {
    uint8_t* source = nullptr;
    if (Result r = f->ops->ReadRecord(f, from, &source)) return r;
    std::memcpy(moving.data(), source, f->recordLength);
    uint8_t* target = nullptr;
    if (Result r = f->ops->GetRecordForUpdate(f, to, &target, 0)) return r;
    std::memcpy(target, moving.data(), f->recordLength);
    return f->ops->ReleaseRecord(f, 1);
  };
  for (uint32_t k = count - 1; k >= record; --k) {
    if (Result r = move(k, k + 1)) {
      for (uint32_t j = k + 1; j < count; ++j) static_cast<void>(move(j + 1, j));
      return r;
    }
  }
  return 0;
}

}  // namespace dbf
