#include "storage/memo/memo_value_copy.h"

#include <algorithm>
#include <vector>

namespace {
constexpr uint32_t kPiece = 32768;
}  // namespace

Result CopyMemoValue(MemoFile* source, const uint8_t* reference, MemoFile* target, uint8_t* newReference) {
  StoreMemoReference(newReference, 0);
  uint32_t block = 0;
  if (!ParseMemoReference(reference, &block)) return ErrMemoCorrupt;
  if (block == 0) return 0;
  uint32_t length = 0;
  if (Result r = source->ops->GetValueLength(source, reference, &length)) return r;
  if (length == 0) return 0;
  uint16_t headerSize = 0;
  if (Result r = target->ops->GetMemoInfo(target, nullptr, &headerSize, nullptr)) return r;
  // The whole value is read before anything is written, so that a damaged value takes no
  // blocks in the target.
  std::vector<uint8_t> value;
  try {
    value.resize(headerSize + static_cast<size_t>(length));
  } catch (const std::bad_alloc&) {
    return ErrNoMemory;
  }
  for (uint32_t at = 0; at < length;) {
    const auto piece = static_cast<uint16_t>(std::min(kPiece, length - at));
    uint16_t got = 0;
    if (Result r = source->ops->ReadValueData(source, reference, at, piece, value.data() + headerSize + at, &got))
      return r;
    if (got == 0 || got > piece) return ErrMemoCorrupt;
    at += got;
  }
  uint8_t fresh[kMemoReferenceSize];
  if (Result r = target->ops->StartValue(target, length, nullptr, fresh)) return r;
  // The first piece carries the room for the value header in front of its data.
  uint8_t* piece = value.data();
  for (uint32_t at = 0; at < length;) {
    const uint32_t count = std::min(kPiece, length - at);
    at += count;
    if (Result r = target->ops->WriteValueData(target, piece, count, at == length ? 1 : 0)) return r;
    piece += at == count ? headerSize + count : count;
  }
  std::copy(fresh, fresh + kMemoReferenceSize, newReference);
  return 0;
}
