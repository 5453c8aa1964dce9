// The null memo: the memo object of a table opened without its memo file. Every value reads
// as empty, and every write answers ErrWriteFailed, reported with an empty path.
#include "engine/binding.h"
#include "frame/not_offered.h"
#include "storage/memo/memo_internal.h"

namespace {

using memo::Report;

NullMemo* Of(MemoFile* m) { return reinterpret_cast<NullMemo*>(m); }

template <typename... A>
Result Refused(MemoFile*, A...) {
  return Report("", ErrWriteFailed);
}

template <typename... A>
Result Nothing(MemoFile*, A...) {
  return 0;
}

Result ReadValueData(MemoFile*, const uint8_t*, uint32_t, uint16_t, uint8_t*, uint16_t* bytesRead) {
  *bytesRead = 0;
  return 0;
}

Result GetValueLength(MemoFile*, const uint8_t*, uint32_t* length) {
  *length = 0;
  return 0;
}

Result Close(MemoFile* m) {
  EngineFree(m);
  return 0;
}

Result Info(MemoFile* m, uint16_t* kind, uint16_t* headerSize, uint16_t* blockSize) {
  if (kind) *kind = Of(m)->kind;
  if (headerSize) *headerSize = 0;
  if (blockSize) *blockSize = memo::kDbt3BlockSize;
  return 0;
}

const MemoFileOps kNullOps = {
    .StartValue = Refused,
    .WriteValueData = Refused,
    .ReadValueData = ReadValueData,
    .GetValueLength = GetValueLength,
    .FreeValue = Refused,
    .CloseMemo = Close,
    .ZapMemo = Nothing,
    .TruncateValue = Refused,
    .FlushMemo = Nothing,
    .GetMemoInfo = Info,
    .CopyMemoFrom = Refused,
    .RenameMemo = NotOffered,  // there is no file
};

}  // namespace

Result MakeNullMemo(uint16_t kind, MemoFile** out) {
  *out = nullptr;
  auto* n = static_cast<NullMemo*>(EngineAllocZeroed(1, sizeof(NullMemo)));
  if (!n) return Report("", ErrNoMemory);
  n->ops = &kNullOps;
  n->kind = kind;
  *out = reinterpret_cast<MemoFile*>(n);
  return 0;
}
