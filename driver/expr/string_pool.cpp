/*
 * Hands out strings by advancing a fill mark in the last block of a chain, each string packed
 * right behind the one before. Nothing is freed singly: space comes back when ResetStringPool cuts
 * the chain to its first block, or when CompactStringPool slides the strings still in use
 * together. Adding a block raises the flag that asks for compaction. Text pointers hold until one
 * of those two runs, and compaction corrects only the pointers in the cells it is given.
 */
#include "expr/string_pool.h"

#include <cstring>

#include "expr/expr_error.h"
#include "expr/expr_globals.h"

namespace {

constexpr uint32_t kBlockBytes = 16384;

// The header before each string's text: its length and the compaction mark.
struct StringHeader {
  uint16_t length;
  uint8_t mark;
};
constexpr uint32_t kHeaderBytes = sizeof(StringHeader);

bool g_wantsCompaction = false;

// Header, text and NUL: with a 4-byte header, a two-character string takes 7 bytes. The next
// header can then start at an odd address, which is why headers are read and written with memcpy.
uint32_t Footprint(uint16_t length) { return kHeaderBytes + length + 1u; }

StringHeader HeaderAt(const uint8_t* at) {
  StringHeader h;
  std::memcpy(&h, at, sizeof h);
  return h;
}

void PutHeader(uint8_t* at, StringHeader h) { std::memcpy(at, &h, sizeof h); }

size_t PoolBytes() {
  size_t total = 0;
  for (StringPoolBlock* b = g_expr.stringPool; b; b = b->next) total += b->size;
  return total;
}

// The header of the pool string whose text holds p, or null when p is not in the pool.
uint8_t* StringHolding(const char* p) {
  const auto* at = reinterpret_cast<const uint8_t*>(p);
  for (StringPoolBlock* b = g_expr.stringPool; b; b = b->next) {
    uint8_t* data = b->Data();
    if (at < data || at >= data + b->used) continue;
    for (uint32_t o = 0; o < b->used;) {
      const StringHeader h = HeaderAt(data + o);
      const uint8_t* text = data + o + kHeaderBytes;
      // The end is included, so a pointer to the NUL, as in an empty string, still finds its
      // string.
      if (at >= text && at <= text + h.length) return data + o;
      o += Footprint(h.length);
    }
  }
  return nullptr;
}

void FreeBlocksAfter(StringPoolBlock* keep) {
  while (keep->next) {
    StringPoolBlock* next = keep->next->next;
    FreeStringPoolBlock(keep->next);
    keep->next = next;
  }
}

}  // namespace

char* NewPoolString(size_t length) {
  if (length > kMaxStringLength) RaiseExprError(ExprStringTooLong);
  if (!g_expr.stringPool) RaiseExprError(ExprOutOfMemory);
  const uint32_t need = Footprint(static_cast<uint16_t>(length));
  StringPoolBlock* last = g_expr.stringPool;
  while (last->next) last = last->next;
  // Only the last block is tried; room left in earlier blocks waits for a compaction or a reset.
  if (last->size - last->used < need) {
    const uint32_t size = need > kBlockBytes ? need : kBlockBytes;
    if (PoolBytes() + size > kMaxStringPoolBytes) RaiseExprError(ExprStringPoolFull);
    StringPoolBlock* block = NewStringPoolBlock(size);
    if (!block) RaiseExprError(ExprStringPoolFull);
    last->next = block;
    last = block;
    g_wantsCompaction = true;
  }
  uint8_t* at = last->Data() + last->used;
  PutHeader(at, StringHeader{static_cast<uint16_t>(length), 0});
  last->used += need;
  char* text = reinterpret_cast<char*>(at + kHeaderBytes);
  text[length] = '\0';
  return text;
}

char* CopyToPool(const char* text, size_t length) {
  char* copy = NewPoolString(length);
  if (length) std::memcpy(copy, text, length);
  return copy;
}

void ResetStringPool() {
  g_wantsCompaction = false;
  if (!g_expr.stringPool) return;
  FreeBlocksAfter(g_expr.stringPool);
  g_expr.stringPool->used = 0;
}

bool StringPoolWantsCompaction() { return g_wantsCompaction; }

size_t StringPoolBlockCount() {
  size_t n = 0;
  for (StringPoolBlock* b = g_expr.stringPool; b; b = b->next) ++n;
  return n;
}

void CompactStringPool(ExprValue* cells, size_t count) {
  g_wantsCompaction = false;
  StringPoolBlock* first = g_expr.stringPool;
  if (!first) return;
  // Mark the strings that cells point into.
  for (size_t i = 0; i < count; ++i) {
    if (cells[i].type != TagString) continue;
    if (uint8_t* header = StringHolding(StringTextOf(cells[i])))
      PutHeader(header, StringHeader{HeaderAt(header).length, 1});
  }
  // Move the marked strings toward the start, in pool order; a string never moves past its own
  // place, so the copies cannot overrun one another. Each cell follows its string.
  StringPoolBlock* to = first;
  uint32_t toUsed = 0;
  for (StringPoolBlock* b = first; b; b = b->next) {
    const uint32_t used = b->used;
    for (uint32_t o = 0; o < used;) {
      uint8_t* from = b->Data() + o;
      const StringHeader h = HeaderAt(from);
      const uint32_t size = Footprint(h.length);
      o += size;
      if (!h.mark) continue;
      // A string fits at least where it already lies, so the destination block never gets ahead of
      // b.
      while (to->size - toUsed < size) {
        to->used = toUsed;
        to = to->next;
        toUsed = 0;
      }
      uint8_t* dest = to->Data() + toUsed;
      const ptrdiff_t delta = dest - from;
      for (size_t i = 0; i < count; ++i) {
        if (cells[i].type != TagString) continue;
        const auto* text = reinterpret_cast<const uint8_t*>(StringTextOf(cells[i]));
        // Cells already moved point in front of the current string, so they cannot match a later
        // one and be shifted twice.
        if (text >= from + kHeaderBytes && text <= from + size - 1)
          SetStringText(&cells[i], StringTextOf(cells[i]) + delta);
      }
      // The ranges may overlap: when a dead 7-byte string precedes a live 10-byte one, bytes 7 to
      // 16 move to 0 to 9.
      std::memmove(dest, from, size);
      PutHeader(dest, StringHeader{h.length, 0});
      toUsed += size;
    }
    if (b == to) b->used = toUsed;
  }
  to->used = toUsed;
  // The live strings now end in this block, so the blocks behind it hold nothing that a cell
  // points into.
  FreeBlocksAfter(to);
}
