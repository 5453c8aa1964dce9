// The engine's open files: 16-bit handles mapped to POSIX descriptors, each with its tracked
// position and the byte ranges it has locked. Shared by the file and lock services.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "services.h"

namespace host {

// The byte whose lock keeps an open's share mode: a read lock for shared opens, a write lock
// for exclusive ones. It lies outside every range xBase programs lock (those end at 0xEFFFFFFF).
constexpr uint64_t kShareModeByte = 0xF0000000;

struct LockedRange {
  uint64_t start;
  uint64_t end;  // one past the last byte
};

struct OpenFile {
  int fd = -1;
  std::string path;  // as resolved at open
  dev_t device = 0;
  ino_t inode = 0;
  uint32_t position = 0;
  bool readOnly = false;    // writes are refused
  bool fdWritable = false;  // opened for writing, so write locks are possible
  std::vector<LockedRange> locks;
};

// The table's lock, held around every use of the table and of its entries.
std::mutex& FileTableMutex();
// The open file of a handle, or null; call with the table's lock held.
OpenFile* FindFile(uint16_t handle);
// Every open file; call with the table's lock held.
std::vector<OpenFile*> OpenFiles();

}  // namespace host
