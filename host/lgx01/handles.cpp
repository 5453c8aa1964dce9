#include "handles.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace lgx {
namespace {

// A handle is (generation << 16) | (slot + 1). A slot's state holds the generation of its
// current handle in the high half and the driver index + 1 in the low half (0: free); closing
// bumps the generation, so a stale handle no longer matches.
constexpr uint32_t kSlotCount = 0xFFFF;

std::atomic<uint32_t> gSlots[kSlotCount];

struct FreeList {
  std::mutex mutex;
  std::vector<uint32_t> free;  // slots closed and ready for reuse
  uint32_t nextUnused = 0;     // slots from here on were never used
};

FreeList& Free() {
  static FreeList list;
  return list;
}

}  // namespace

uint32_t OpenHandle(size_t driverIndex) {
  FreeList& list = Free();
  uint32_t slot;
  {
    std::lock_guard<std::mutex> lock(list.mutex);
    if (!list.free.empty()) {
      slot = list.free.back();
      list.free.pop_back();
    } else if (list.nextUnused < kSlotCount) {
      slot = list.nextUnused++;
    } else {
      return 0;
    }
  }
  const uint32_t generation = gSlots[slot].load(std::memory_order_relaxed) >> 16;
  gSlots[slot].store((generation << 16) | static_cast<uint32_t>(driverIndex + 1), std::memory_order_release);
  return (generation << 16) | (slot + 1);
}

bool CloseHandle(uint32_t handle) {
  const uint32_t slot = (handle & 0xFFFF) - 1;
  if ((handle & 0xFFFF) == 0 || slot >= kSlotCount) return false;
  uint32_t state = gSlots[slot].load(std::memory_order_acquire);
  if ((state & 0xFFFF) == 0 || (state >> 16) != (handle >> 16)) return false;
  const uint32_t closed = ((state >> 16) + 1) << 16;
  if (!gSlots[slot].compare_exchange_strong(state, closed, std::memory_order_acq_rel)) return false;
  FreeList& list = Free();
  std::lock_guard<std::mutex> lock(list.mutex);
  list.free.push_back(slot);
  return true;
}

const Driver* Resolve(uint32_t handle) {
  const uint32_t slot = (handle & 0xFFFF) - 1;
  if ((handle & 0xFFFF) == 0 || slot >= kSlotCount) return nullptr;
  const uint32_t state = gSlots[slot].load(std::memory_order_acquire);
  if ((state & 0xFFFF) == 0 || (state >> 16) != (handle >> 16)) return nullptr;
  const size_t index = (state & 0xFFFF) - 1;
  return index < DriverCount() ? &DriverAt(index) : nullptr;
}

}  // namespace lgx
