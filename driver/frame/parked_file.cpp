/*
 * Lets a parked file be recognised when it is opened again. RememberFile takes the file's stamp
 * and a copy of its first bytes, IsSameFile compares both with a newly opened handle, and
 * ForgetFile releases the copy.
 */
#include "frame/parked_file.h"

#include <cstring>

#include "abi/open_modes.h"
#include "engine/binding.h"

namespace {

// Up to length bytes from the start of the file; *done gets how many came.
Result ReadHead(uint16_t handle, uint8_t* buffer, uint32_t length, uint32_t* done) {
  uint32_t at = 0;
  *done = 0;
  // Reads from the start wherever the handle stood, so callers must not count on its position
  // afterwards.
  if (Result r = EngineFileSeek(handle, 0, kSeekFromStart, &at)) return r;
  return EngineFileReadCount(handle, buffer, length, done);
}

bool SameStamp(const FileStamp& a, const FileStamp& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modifiedNs == b.modifiedNs &&
         a.changedNs == b.changedNs;
}

}  // namespace

// Overwrites the record without freeing, so one that still holds a head goes through ForgetFile
// first.
bool RememberFile(uint16_t handle, uint32_t length, ParkedFile* parked) {
  *parked = ParkedFile{};
  if (EngineFileGetStamp(handle, &parked->stamp) != 0) return false;
  if (length == 0) return true;
  parked->head = static_cast<uint8_t*>(EngineAlloc(length));
  uint32_t done = 0;
  if (!parked->head || ReadHead(handle, parked->head, length, &done) != 0) {
    ForgetFile(parked);
    return false;
  }
  // The count that came, not the one asked for, so a short file compares over its real length.
  parked->headLength = done;
  return true;
}

bool IsSameFile(uint16_t handle, const ParkedFile& parked, bool settledOnly) {
  FileStamp now{};
  // The stamp is compared first, which spares a changed file the allocation and the read.
  if (EngineFileGetStamp(handle, &now) != 0 || !SameStamp(now, parked.stamp)) return false;
  if (settledOnly && !parked.stamp.settled) return false;
  if (parked.headLength == 0) return true;
  auto* head = static_cast<uint8_t*>(EngineAlloc(parked.headLength));
  uint32_t done = 0;
  bool same = head && ReadHead(handle, head, parked.headLength, &done) == 0 && done == parked.headLength &&
              std::memcmp(head, parked.head, done) == 0;
  EngineFree(head);
  return same;
}

void ForgetFile(ParkedFile* parked) {
  EngineFree(parked->head);
  *parked = ParkedFile{};
}
