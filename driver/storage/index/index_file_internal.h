// Pieces shared by the IndexFile operations: the cache's view of the object and the block
// callbacks of its operation table.
#pragma once
#include "storage/index/index_file.h"

namespace indexfile {

inline IndexFile* FromClient(CacheClient* c) { return reinterpret_cast<IndexFile*>(c); }
inline CacheClient* AsClient(IndexFile* f) { return reinterpret_cast<CacheClient*>(f); }

// ReadBlock, WriteBlock, ReadBlocks, WriteBlocks, FlushHeader.
extern const CacheClientOps kIndexFileOps;

}  // namespace indexfile
