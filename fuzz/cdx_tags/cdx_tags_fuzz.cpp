// Arbitrary bytes as a compound index file whose tag directory is walked for tag definitions:
// counted, then read into room for every tag the directory may hold, and into room for fewer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "abi/index_keys.h"
#include "memory_source.h"
#include "storage/index/mdx_format.h"
#include "storage/index/tag_definitions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource memory(data, size);
  uint16_t count = 0;
  ReadCompoundTagsFrom(memory.source(), "/fuzz/TABLE.MDX", 0, nullptr, &count);
  std::vector<uint8_t> descs(mdx::kMaxTags * kIndexDescSize);
  ReadCompoundTagsFrom(memory.source(), "/fuzz/TABLE.MDX", mdx::kMaxTags, descs.data(), &count);
  ReadCompoundTagsFrom(memory.source(), "/fuzz/TABLE.MDX", 2, descs.data(), &count);
  return 0;
}
