// Arbitrary bytes as a damaged MDX or NDX file whose tag definitions are read: counted, then
// read into room for every tag a file may hold, and into room for one.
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
  ReadIndexTagsFrom(memory.source(), "/fuzz/TABLE.MDX", 0, nullptr, &count);
  std::vector<uint8_t> descs(mdx::kMaxTags * kIndexDescSize);
  ReadIndexTagsFrom(memory.source(), "/fuzz/TABLE.MDX", mdx::kMaxTags, descs.data(), &count);
  ReadIndexTagsFrom(memory.source(), "/fuzz/TABLE.MDX", 1, descs.data(), &count);
  return 0;
}
