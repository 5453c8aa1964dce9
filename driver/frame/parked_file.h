// What a parked file object remembers of its file, so that a reopen can tell whether the path
// still names the file the object left, unchanged: the file's stamp (device and inode, size,
// times) and its first bytes, the header the object validated.
#pragma once
#include <cstdint>

#include "abi/engine_services.h"

struct ParkedFile {
  FileStamp stamp;
  uint8_t* head;  // the first headLength bytes as they were at parking; null when none kept
  uint32_t headLength;
};

// Stamps the open file and keeps a copy of its first length bytes (fewer when the file is
// shorter). False when either fails; nothing is kept then.
bool RememberFile(uint16_t handle, uint32_t length, ParkedFile* parked);

// Whether the file open under handle is the one remembered and unchanged: the same device and
// inode, size, times and first bytes. With settledOnly the file must also have been remembered
// so long after its last change that a later change would show in its times (an object that
// kept the file's blocks relies on that).
bool IsSameFile(uint16_t handle, const ParkedFile& parked, bool settledOnly);

// Frees what RememberFile kept.
void ForgetFile(ParkedFile* parked);
