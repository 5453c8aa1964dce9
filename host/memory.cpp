// Memory services: plain heap blocks. Every block, whichever service made it, is freed with
// EngineFree (or EngineFreeBuffer); both accept null.
#include <cstdlib>
#include <cstring>

#include "services.h"

namespace host {

// A request of 0 bytes still gives a block that can be freed.
void* EngineAlloc(uint32_t size) { return std::malloc(size ? size : 1); }

void* EngineAllocZeroed(uint16_t, uint32_t size) { return std::calloc(1, size ? size : 1); }

void EngineFree(void* block) { std::free(block); }

char* EngineStrDup(const char* text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (copy) std::memcpy(copy, text, n);
  return copy;
}

void* EngineAllocBuffer(uint16_t, uint32_t size, uint16_t) { return EngineAlloc(size); }

void EngineFreeBuffer(void* block) { std::free(block); }

}  // namespace host
