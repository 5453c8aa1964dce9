// Arbitrary bytes as a memo file: byte 0 picks the form (level-3 DBT, level-4 DBT, FPT), bytes
// 1..4 a block number (little-endian), the rest is the file. The value at that block and at
// block 1 is sized and read whole in pieces, then read at offsets around its end.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "abi/byte_order.h"
#include "scratch_dir.h"
#include "storage/memo/memo_file.h"
#include "table_key.h"

namespace {

std::string g_path;

// The key of a protected table's memo file, as in the enciphered seed; a plain file's header
// says it needs none.
const GroupTableKey g_key("SALES");
volatile uint8_t g_sink;

Result Open(uint8_t form, MemoFile** m) {
  switch (form % 3) {
    case 0: return OpenDbt3Memo(g_path.c_str(), 1, 0, 0, m);
    case 1: return OpenDbt4Memo(g_path.c_str(), 1, 0, 0, g_key.words, m);
    default: return OpenFptMemo(g_path.c_str(), 1, 0, 0, m);
  }
}

void ReadValue(MemoFile* m, uint32_t block) {
  char text[11];
  std::snprintf(text, sizeof text, "%10u", block);
  const auto* ref = reinterpret_cast<const uint8_t*>(text);
  uint32_t length = 0;
  if (m->ops->GetValueLength(m, ref, &length) != 0) return;
  std::vector<uint8_t> buffer(4096);
  for (uint32_t at = 0; at < length;) {
    uint16_t got = 0;
    if (m->ops->ReadValueData(m, ref, at, static_cast<uint16_t>(buffer.size()), buffer.data(), &got) != 0 || got == 0)
      break;
    g_sink = buffer[got - 1];
    at += got;
  }
  for (uint32_t offset : {length, length + 1, UINT32_MAX - 1}) {
    uint16_t got = 0;
    if (m->ops->ReadValueData(m, ref, offset, 16, buffer.data(), &got) == 0 && got) g_sink = buffer[0];
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeScratchDir("fuzz_memo") + "/T.MEM";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  FILE* out = std::fopen(g_path.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(data + 5, 1, size - 5, out);
  std::fclose(out);
  MemoFile* m = nullptr;
  if (Open(data[0], &m) != 0) return 0;
  ReadValue(m, LoadLe32(data + 1));
  ReadValue(m, 1);
  m->ops->CloseMemo(m);
  return 0;
}
