// The memo lock: one byte at 0xEFFFFFFE of a shared memo file, held while the next free block or
// the free list is read and written back, so that two programs never hand out the same blocks.
#include <cstring>

#include "engine/binding.h"
#include "storage/memo/memo_internal.h"

namespace memo {

namespace {
constexpr uint32_t kLockOffset = 0xEFFFFFFE;
constexpr uint32_t kWaitForEver = 0xFFFFFFFF;
constexpr uint32_t kRetryWaitMs = 10000;
}  // namespace

Result LockMemoFile(uint16_t handle) {
  uint32_t wait = kWaitForEver;
  uint8_t* context = nullptr;
  if (EngineGetContext(0, 0, &context) == 0 && context) {
    int16_t retry = 0;
    std::memcpy(&retry, context + kContextLockRetry, sizeof retry);
    if (retry != -1 && retry < 10) wait = kRetryWaitMs;
  }
  return EngineFileLock(handle, kLockOffset, 1, wait);
}

void UnlockMemoFile(uint16_t handle) { EngineFileUnlock(handle, kLockOffset, 1); }

}  // namespace memo
