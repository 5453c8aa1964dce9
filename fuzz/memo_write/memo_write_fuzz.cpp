// Arbitrary bytes as a memo file that values are then written into, freed and shortened: byte 0
// picks the form (level-3 DBT, level-4 DBT, FPT), byte 1 whether the file is shared (the
// level-4 free list then lives on disk), bytes 2..3 the length n of the file (little-endian),
// the next n bytes are the file, and every 4 bytes after them one operation: a kind, a 16-bit
// argument and a byte that picks a reference. Damaged headers, free lists and value headers must
// give result codes; nothing may crash, hang or write before the header. At the end every
// value that was written is read back.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
constexpr size_t kMaxReferences = 16;
constexpr size_t kOperationSize = 4;

Result Open(uint8_t form, uint16_t readOnly, uint16_t shared, MemoFile** m) {
  const uint16_t shareMode = shared ? 0 : 1;
  switch (form % 3) {
    case 0: return OpenDbt3Memo(g_path.c_str(), readOnly, shareMode, shared, m);
    case 1: return OpenDbt4Memo(g_path.c_str(), readOnly, shareMode, shared, g_key.words, m);
    default: return OpenFptMemo(g_path.c_str(), readOnly, shareMode, shared, m);
  }
}

std::string Reference(uint32_t block) {
  std::string text(kMemoReferenceSize, ' ');
  StoreMemoReference(reinterpret_cast<uint8_t*>(text.data()), block);
  return text;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A value of length bytes in pieces of at most 20,000, as the BLOB service writes it.
void Write(MemoFile* m, uint32_t length, const std::string* old, std::vector<std::string>* refs) {
  uint16_t headerSize = 0;
  m->ops->GetMemoInfo(m, nullptr, &headerSize, nullptr);
  std::string ref(kMemoReferenceSize, ' ');
  if (m->ops->StartValue(m, length, old ? Bytes(*old) : nullptr, reinterpret_cast<uint8_t*>(ref.data())) != 0) return;
  std::vector<uint8_t> piece(headerSize + 20000);
  for (uint32_t at = 0; at < length;) {
    const uint32_t count = std::min<uint32_t>(20000, length - at);
    const uint32_t room = at == 0 ? headerSize : 0;
    std::memset(piece.data() + room, static_cast<int>('a' + length % 26), count);
    at += count;
    if (m->ops->WriteValueData(m, piece.data(), count, at == length) != 0) return;
  }
  if (refs->size() < kMaxReferences) refs->push_back(ref);
}

void ReadBack(MemoFile* m, const std::string& ref) {
  uint32_t length = 0;
  if (m->ops->GetValueLength(m, Bytes(ref), &length) != 0) return;
  std::vector<uint8_t> buffer(8192);
  for (uint32_t at = 0; at < length;) {
    uint16_t got = 0;
    if (m->ops->ReadValueData(m, Bytes(ref), at, static_cast<uint16_t>(buffer.size()), buffer.data(), &got) != 0 ||
        got == 0)
      break;
    g_sink = buffer[got - 1];
    at += got;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g_path = MakeScratchDir("fuzz_memo_write") + "/T.MEM";
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const size_t fileLength = std::min<size_t>(LoadLe16(data + 2), size - 4);
  FILE* out = std::fopen(g_path.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(data + 4, 1, fileLength, out);
  std::fclose(out);
  const uint8_t form = data[0];
  const uint16_t shared = data[1] & 1;
  MemoFile* m = nullptr;
  if (Open(form, 0, shared, &m) != 0) return 0;
  std::vector<std::string> refs;
  for (size_t at = 4 + fileLength; at + kOperationSize <= size; at += kOperationSize) {
    const uint8_t kind = data[at];
    const uint16_t argument = LoadLe16(data + at + 1);
    const std::string* pick = refs.empty() ? nullptr : &refs[data[at + 3] % refs.size()];
    switch (kind % 5) {
      case 0: Write(m, argument * 4u, pick, &refs); break;
      case 1:
        if (pick) m->ops->FreeValue(m, Bytes(*pick));
        break;
      case 2:
        if (pick) {
          uint32_t length = 0;
          std::string shorter(kMemoReferenceSize, ' ');
          if (m->ops->GetValueLength(m, Bytes(*pick), &length) == 0)
            m->ops->TruncateValue(m, length, std::min<uint32_t>(argument, length), Bytes(*pick),
                                  reinterpret_cast<uint8_t*>(shorter.data()));
        }
        break;
      case 3: {
        // A reference the file never handed out.
        const std::string raw = Reference(argument);
        m->ops->FreeValue(m, Bytes(raw));
        Write(m, argument % 3000, &raw, &refs);
        break;
      }
      default: m->ops->FlushMemo(m); break;
    }
  }
  m->ops->CloseMemo(m);
  if (Open(form, 1, 0, &m) != 0) return 0;
  for (const std::string& ref : refs) ReadBack(m, ref);
  m->ops->CloseMemo(m);
  return 0;
}
