// Setting and reading the position as it stands: the two ends, another cursor's position,
// bookmarks, the record number and the crack.
#include <cstring>

#include "cursor/navigation.h"

Result SetToBegin(TableCursor* c) {
  c->currentRecNo = kRecNoBeforeFirst;
  c->pendingStatus = 0;
  return 0;
}

Result SetToEnd(TableCursor* c) {
  c->currentRecNo = kRecNoAfterLast;
  c->pendingStatus = 0;
  return 0;
}

Result SetToCursor(TableCursor* c, TableCursor* source) {
  if (!source) return ErrInvalidParameter;
  // A record number means something only within its own file, so both cursors must share one file
  // object.
  if (source->file != c->file) return ErrDifferentTables;
  c->currentRecNo = source->currentRecNo;
  c->pendingStatus = source->pendingStatus;
  return 0;
}

Result GetBookmark(TableCursor* c, void* bookmark) {
  if (!bookmark) return ErrInvalidParameter;
  // The caller's buffer is untyped, so the bytes are copied in and out rather than accessed as a
  // Bookmark; it must hold sizeof(Bookmark) bytes.
  Bookmark b{c->pendingStatus, c->currentRecNo};
  std::memcpy(bookmark, &b, sizeof b);
  return 0;
}

Result SetToBookmark(TableCursor* c, const void* bookmark) {
  if (!bookmark) return ErrInvalidParameter;
  Bookmark b;
  std::memcpy(&b, bookmark, sizeof b);
  // Restores the position without checking that the record still exists.
  c->pendingStatus = b.pendingStatus;
  c->currentRecNo = b.recNo;
  return 0;
}

// Compares record numbers only and ignores the pending status: records 7 and 12 give -1, equal
// numbers 0.
Result CompareBookmarks(TableCursor*, const void* first, const void* second, int16_t* result) {
  if (!first || !second || !result) return ErrInvalidParameter;
  Bookmark a, b;
  std::memcpy(&a, first, sizeof a);
  std::memcpy(&b, second, sizeof b);
  *result = a.recNo < b.recNo ? -1 : a.recNo > b.recNo ? 1 : 0;
  return 0;
}

// At either end this is the marker SetToBegin or SetToEnd stored, not a record's number.
Result GetRecNo(TableCursor* c, uint32_t* recNo) {
  if (!recNo) return ErrInvalidParameter;
  *recNo = c->currentRecNo;
  return 0;
}

Result SetPendingStatus(TableCursor* c, uint16_t status) {
  c->pendingStatus = status;
  return 0;
}
