// Reading a block of consecutive visible records in one call.
#include "cursor/checked_read.h"
#include "cursor/navigation.h"
#include "storage/dbf/dbf_file.h"

namespace {
constexpr uint64_t kMaxBlockBytes = 65536;
}  // namespace

Result ReadRecordBlock(TableCursor* c, uint32_t* count, uint8_t* buffer, uint16_t, const uint32_t* recNos) {
  if (recNos) return ErrNotSupported;
  if (!count) return ErrInvalidParameter;
  const RightsBlock* rights = c->translation.rights;
  if (rights && !rights->read) return ErrNoTableRight;
  const uint32_t want = *count;
  const uint16_t size = CallerRecordSize(c);
  if (static_cast<uint64_t>(want) * size > kMaxBlockBytes) return ErrRecordTooLong;
  *count = 0;
  if (want == 0) return 0;
  if (!buffer) return ErrInvalidParameter;
  bool onCrack = c->pendingStatus != 0 && c->currentRecNo != kRecNoBeforeFirst;
  if (!onCrack) {
    bool inSet = false;
    if (Advance(c, true, &inSet)) return ErrEndOfTable;
  }
  c->pendingStatus = 0;
  uint32_t delivered = 0;
  Result r = 0;
  bool atEnd = false;
  bool inSet = false;
  for (;;) {
    if (c->currentRecNo == kRecNoAfterLast) {
      atEnd = true;
      break;
    }
    bool beyond = false;
    if ((r = BeyondEnd(c, c->currentRecNo, &beyond)) != 0) break;
    if (beyond) {
      atEnd = true;
      break;
    }
    r = CheckedRead(c, c->currentRecNo, inSet, 0, buffer + static_cast<size_t>(delivered) * size, nullptr);
    // The file ended before the record (a filter's stop leaves the cursor on a crack instead).
    if (r == ErrEndOfTable && !c->pendingStatus) {
      atEnd = true;
      break;
    }
    if (r == 0 && ++delivered == want) break;
    if (r != 0 && r != ErrRecordDeleted && r != ErrRecordFiltered) break;
    r = 0;
    if (Advance(c, true, &inSet)) {
      atEnd = true;
      break;
    }
  }
  *count = delivered;
  if (!atEnd) return r;
  if (delivered == 0) {
    c->currentRecNo = kRecNoAfterLast;
  } else {
    // On a crack after the last record delivered: the next read finds the end, a prior read
    // the last record.
    if (c->currentRecNo != kRecNoAfterLast) c->currentRecNo = c->file->recordCount + 1;
    c->pendingStatus = ErrEndOfTable;
  }
  return ErrEndOfTable;
}
