// The engine's block cache: one LRU cache of fixed-size blocks keyed by (file key, block
// number), shared by every file object that registers with it. Blocks carry pin counts and
// dirty marks; dirty blocks go back through the owner's block callbacks (on eviction, at a
// close or flush of the file, and as write-behind while the owner writes sequentially); misses
// read ahead while the owner reads sequentially. Closed file objects can be parked by class
// with their destroy procedure and taken back by path.
#pragma once
#include <cstddef>
#include <cstdint>

#include "abi/engine_services.h"

namespace host::cache {

// The size limit in bytes. Pinned blocks are never evicted, so the cache may briefly hold more.
// The default comes from the environment variable ORVAL_CACHE_KB, else kDefaultLimitKb;
// SetLimitBytes(0) goes back to it. Lowering the limit evicts at once.
constexpr uint32_t kDefaultLimitKb = 8192;
void SetLimitBytes(size_t bytes);
size_t LimitBytes();
size_t BytesInUse();

// Registrations and blocks.
Result OpenFile(CacheClient* client, uint16_t blockKb, CacheFileRecord* record, uint8_t* key);
Result GetBlock(uint8_t key, uint32_t block, CacheFileRecord* record, uint8_t** data, bool modify, bool fresh);
Result Release(uint8_t key, uint16_t handle, bool dirty);
uint8_t* FindBlock(uint8_t key, uint32_t block);
Result DiscardBlock(uint8_t key, uint32_t block);
Result CloseFile(uint8_t key);
Result FlushFile(uint8_t key);
Result DropFile(uint8_t key);

// Parking.
Result Park(const char* path, uint16_t cls, void* object, EngineDestroyProc destroy);
void* FindParked(const char* path, uint16_t cls);
void* Unpark(const char* path, uint16_t cls);
Result RegisterClass(uint32_t size, void* owner, uint16_t cls, EngineDestroyProc writeBack);
Result ReleaseClass(uint16_t cls);
// Destroys every parked object, of any class, whose path names the file at path (the same
// device and inode), so that the file can be removed.
void DestroyParkedFile(const char* path);
// Destroys the longest-parked object of any class; false when none is parked.
bool DestroyOldestParked();

}  // namespace host::cache
