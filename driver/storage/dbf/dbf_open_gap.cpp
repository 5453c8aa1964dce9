// Room for a record inserted in front of others (slot 24): after AppendRecords, every record
// from the last down to the given one moves one place up, the last first, so that no record is
// overwritten before it has moved.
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
  for (uint32_t k = count - 1; k >= record; --k) {
    uint8_t* from = nullptr;
    if (Result r = f->ops->ReadRecord(f, k, &from)) return r;
    std::memcpy(moving.data(), from, f->recordLength);
    uint8_t* to = nullptr;
    if (Result r = f->ops->GetRecordForUpdate(f, k + 1, &to, 0)) return r;
    std::memcpy(to, moving.data(), f->recordLength);
    if (Result r = f->ops->ReleaseRecord(f, 1)) return r;
  }
  return 0;
}

}  // namespace dbf
