// A value copied from one memo file into another in pieces through one buffer, and the pieces
// read for it.
#include "storage/memo/memo_internal.h"

namespace memo {

// Streams a value through one buffer: ReadPieces fetches each piece from the source and passes it
// to the sink, which CopyMemoValue points at the target file. Only the first piece sits room bytes
// into the buffer, yet the sink gets the buffer's start and a count without room, which must stay
// below the buffer size.
Result ReadPieces(MemoFile* source, const uint8_t* reference, uint32_t length, uint32_t room, uint8_t* buffer,
                  const PieceSink& sink) {
  uint32_t offset = 0;
  do {
    // With a 1000-byte buffer, room 8 and length 1500, the pieces are 992 and 508 bytes.
    const uint32_t space = kMemoCopyBufferSize - (offset == 0 ? room : 0);
    const uint32_t count = length - offset < space ? length - offset : space;
    uint8_t* data = buffer + (offset == 0 ? room : 0);
    uint16_t done = 0;
    if (count > 0) {
      if (source->ops->ReadValueData(source, reference, offset, static_cast<uint16_t>(count), data, &done) != 0 ||
          done != count)
        return ErrReadFailed;
    }
    offset += count;
    if (Result r = sink.write(sink.context, buffer, count, offset == length ? 1 : 0)) return r;
  } while (offset < length);
  return 0;
}

}  // namespace memo

Result CopyMemoValue(MemoFile* source, const uint8_t* reference, MemoFile* target, uint8_t* newReference,
                     uint8_t* buffer) {
  uint32_t length = 0;
  if (Result r = source->ops->GetValueLength(source, reference, &length)) return r;
  uint16_t room = 0;
  if (Result r = target->ops->GetMemoInfo(target, nullptr, &room, nullptr)) return r;
  if (Result r = target->ops->StartValue(target, length, nullptr, newReference)) return r;
  // StartValue has already set newReference; ReadPieces would still send the sink one zero-byte
  // piece.
  if (length == 0) return 0;
  const memo::PieceSink sink{target, [](void* t, uint8_t* piece, uint32_t count, uint16_t isLast) {
                               auto* m = static_cast<MemoFile*>(t);
                               return m->ops->WriteValueData(m, piece, count, isLast);
                             }};
  return memo::ReadPieces(source, reference, length, room, buffer, sink);
}
