// The block-cache services by ordinal, and the cache's size setting for the public API.
#include "block_cache.h"
#include "services.h"

namespace host {

// Keys run from 1 to 255, so 0 names no file. When all are taken, parked objects are destroyed
// oldest first until a key comes free, so this call can run destroy procedures.
Result EngineCacheOpenFile(CacheClient* file, uint16_t blockKb, CacheFileRecord* record, uint8_t* key) {
  return cache::OpenFile(file, blockKb, record, key);
}

// A nonzero modify pins the block and puts its handle in record for the later release; otherwise
// the block is spared from eviction only until the next get, find or release.
Result EngineCacheGetBlock(uint8_t key, uint32_t block, CacheFileRecord* record, uint8_t** data, uint16_t modify) {
  return cache::GetBlock(key, block, record, data, modify != 0, false);
}

// A miss gives zeroed bytes without a read, but a block already cached comes back with its
// contents.
Result EngineCacheNewBlock(uint8_t key, uint32_t block, CacheFileRecord* record, uint8_t** data, uint16_t modify) {
  return cache::GetBlock(key, block, record, data, modify != 0, true);
}

Result EngineCacheReleaseDirty(uint8_t key, uint16_t handle) { return cache::Release(key, handle, true); }
Result EngineCacheUnpin(uint8_t key, uint16_t handle) { return cache::Release(key, handle, false); }
uint8_t* EngineCacheFindBlock(uint8_t key, uint32_t block) { return cache::FindBlock(key, block); }

// A dirty block is dropped unwritten; a pinned one gives ErrInvalidState.
Result EngineCacheDiscardBlock(uint8_t key, uint32_t block, CacheFileRecord*) {
  return cache::DiscardBlock(key, block);
}

// Writes back as EngineCacheCloseFile does, but then also forgets the file's blocks and frees its
// key.
Result EngineCacheFlushFile(uint8_t key) { return cache::FlushFile(key); }
Result EngineCacheDropFile(uint8_t key) { return cache::DropFile(key); }
Result EngineCacheCloseFile(uint8_t key) { return cache::CloseFile(key); }

Result EngineCachePark(const char* path, uint16_t cls, void* object, EngineDestroyProc destroy) {
  return cache::Park(path, cls, object, destroy);
}
void* EngineCacheFindParked(const char* path, uint16_t cls) { return cache::FindParked(path, cls); }
void* EngineCacheUnparkFile(const char* path, uint16_t cls) { return cache::Unpark(path, cls); }

Result EngineCacheRegisterClass(uint32_t size, void* owner, uint16_t cls, EngineDestroyProc writeBack) {
  return cache::RegisterClass(size, owner, cls, writeBack);
}
Result EngineCacheReleaseClass(uint16_t cls) { return cache::ReleaseClass(cls); }

}  // namespace host

// The cache's size limit in KB (0 restores the default); "CACHE SIZE" of the engine's settings.
ORVAL_HOST_API void OrvalSetCacheLimitKb(uint32_t kb) { host::cache::SetLimitBytes(static_cast<size_t>(kb) * 1024); }
