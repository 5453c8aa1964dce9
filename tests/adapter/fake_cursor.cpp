/*
 * Builds a table cursor that answers from a small state in memory, and an adapter on top of it.
 * NewFakeCursor fills the cursor's own operations table, and the operations get from the
 * TableCursor pointer back to their state through StateOf. Tests set results and positions in that
 * state beforehand and read the recorded calls from it afterwards. Record contents do not exist: a
 * change only raises a counter in the FakeTable, which a cursor shares with its clones. The
 * FakeTable has to outlive its cursors, since closing one counts into it.
 */
#include "fake_cursor.h"

#include <cstring>

#include "abi/cursor_props.h"
#include "abi/index_keys.h"
#include "engine/binding.h"

namespace adaptertest {
namespace {

// Carries the pending status along with the position, so returning to a bookmark also brings back
// a status that was waiting. It is copied with memcpy because the caller's buffer need not be
// aligned.
struct Bookmark {
  uint32_t recNo;
  uint16_t pendingStatus;
};

FakeTable& TableOf(TableCursor* c) { return *StateOf(c).table; }

// Common body of the record-changing operations. The counter rises only when the change succeeds,
// and by one for each call, even for a block write.
Result Change(TableCursor* c) {
  FakeState& s = StateOf(c);
  if (s.changeResult == 0) ++s.table->changeCounter;
  return s.changeResult;
}

Result GetRecord(TableCursor* c, uint16_t, uint8_t*, void*) {
  FakeState& s = StateOf(c);
  // A pending status outranks the position and is not cleared by being read. SetToRecNo and
  // SetToBegin clear it, and a bookmark replaces it.
  if (s.pendingStatus) return s.pendingStatus;
  if (s.recNo == kRecNoBeforeFirst) return ErrBeginOfTable;
  if (s.recNo > s.table->recordCount) return ErrEndOfTable;
  return 0;
}

Result SetToRecNo(TableCursor* c, uint32_t n, uint8_t**) {
  FakeState& s = StateOf(c);
  s.pendingStatus = 0;
  // Read as signed, 0 and everything from 0x80000000 up lie before the first record. With 10
  // records, 0xFFFFFFFF gives the begin of the table, while 11 gives its end.
  if (static_cast<int32_t>(n) <= 0) {
    s.recNo = kRecNoBeforeFirst;
    return ErrBeginOfTable;
  }
  if (n > s.table->recordCount) {
    s.recNo = kRecNoAfterLast;
    return ErrEndOfTable;
  }
  s.recNo = n;
  return 0;
}

Result GetRecNo(TableCursor* c, uint32_t* n) {
  *n = StateOf(c).recNo;
  return 0;
}

Result GetBookmark(TableCursor* c, void* out) {
  Bookmark b{StateOf(c).recNo, StateOf(c).pendingStatus};
  std::memcpy(out, &b, sizeof b);
  return 0;
}

Result SetToBookmark(TableCursor* c, const void* in) {
  Bookmark b;
  std::memcpy(&b, in, sizeof b);
  StateOf(c).recNo = b.recNo;
  StateOf(c).pendingStatus = b.pendingStatus;
  return 0;
}

uint16_t GetBookmarkSize(TableCursor*) { return sizeof(Bookmark); }

// Unlike the real operation, this one leaves the cursor where the move ended.
Result MoveRelative(TableCursor* c, int16_t k, uint8_t*, int16_t* moved) {
  FakeState& s = StateOf(c);
  ++s.moves;
  const int64_t count = s.table->recordCount;
  // After the last record counts as position count + 1, so with 10 records a move of -1 from there
  // lands on record 10. The 64-bit type lets the sum go below zero without wrapping.
  const int64_t from = s.recNo == kRecNoAfterLast ? count + 1 : s.recNo;
  const int64_t to = from + k;
  // Past the end, moved tells only the steps to the last record. From record 8 of 10 a move of 5
  // aims at 13 and reports 2.
  if (to > count) {
    *moved = static_cast<int16_t>(count - from);
    s.recNo = kRecNoAfterLast;
    return ErrEndOfTable;
  }
  // The same at the front: from record 3 a move of -5 aims at -2 and reports -2, the distance to
  // record 1.
  if (to < 1) {
    *moved = static_cast<int16_t>(1 - from);
    s.recNo = kRecNoBeforeFirst;
    return ErrBeginOfTable;
  }
  *moved = k;
  s.recNo = static_cast<uint32_t>(to);
  return 0;
}

Result GetProp(TableCursor* c, uint32_t id, uint16_t length, void* buffer, uint16_t* returned) {
  if (id != kPropFullPath) return ErrInvalidParameter;
  const std::string& path = TableOf(c).path;
  // The length has to include the terminating zero: the default path of 14 characters needs 15
  // bytes, and 15 is also the size returned.
  if (path.size() + 1 > length) return ErrBufferTooSmall;
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  *returned = static_cast<uint16_t>(path.size() + 1);
  return 0;
}

Result RereadTable(TableCursor* c) {
  // Counted before the result is given, so failed rereads show up too.
  ++StateOf(c).rereads;
  return StateOf(c).rereadResult;
}

Result GetChangeCounter(TableCursor* c, uint16_t* value) {
  *value = TableOf(c).changeCounter;
  return 0;
}

Result InsertRecord(TableCursor* c, uint16_t, const uint8_t*, uint16_t) { return Change(c); }
Result ModifyRecord(TableCursor* c, uint32_t, const uint8_t*, uint16_t, uint16_t) { return Change(c); }
Result DeleteRecord(TableCursor* c, uint32_t, uint8_t*) { return Change(c); }
Result RecallRecord(TableCursor* c, uint32_t) { return Change(c); }
Result InsertRecordAt(TableCursor* c, uint16_t, const uint8_t*) { return Change(c); }
Result WriteRecordBlock(TableCursor* c, uint32_t*, const uint8_t*, const uint16_t*) { return Change(c); }

Result ReadRecordBlock(TableCursor*, uint32_t* count, uint8_t*, uint16_t, const uint32_t*) {
  *count = 0;
  return 0;
}

Result GetTranslationMode(TableCursor* c, uint16_t* mode) {
  *mode = StateOf(c).translationMode;
  return 0;
}

Result GetEngineCursorHandle(TableCursor* c, uint32_t* handle) {
  *handle = StateOf(c).engineHandle;
  return 0;
}

Result CloneCursor(TableCursor* c, uint16_t, TableCursor** clone) {
  // The failure comes before anything is allocated, and clone is left unwritten.
  if (StateOf(c).cloneResult) return StateOf(c).cloneResult;
  FakeCursor* f = NewFakeCursor(StateOf(c).table);
  f->state.recNo = StateOf(c).recNo;
  // One above the source's handle, 0x4243 for the default 0x4242, so a test can tell the two
  // cursors apart. Apart from table, position and handle the clone starts with default state.
  f->state.engineHandle = StateOf(c).engineHandle + 1;
  *clone = &f->base;
  return 0;
}

Result SetOwner(TableCursor* c, uintptr_t owner) {
  StateOf(c).owner = owner;
  return 0;
}

Result AddIndex(TableCursor* c, uint16_t, uint16_t, const void* desc, void*, TableCursor* source) {
  const auto* bytes = static_cast<const uint8_t*>(desc);
  // Keeps a copy of the bytes, since the description may be a temporary of the adapter that is
  // gone when the test looks.
  StateOf(c).addedDesc.assign(bytes, bytes + kIndexDescSize);
  StateOf(c).addSource = source;
  return 0;
}

uint16_t FindFirstBlobField(TableCursor* c) { return StateOf(c).hasBlobFields; }

Result CopyBlobsFrom(TableCursor* c, TableCursor* source) {
  ++StateOf(c).blobCopies;
  StateOf(c).blobSource = source;
  return 0;
}

Result SetToBegin(TableCursor* c) {
  StateOf(c).recNo = kRecNoBeforeFirst;
  StateOf(c).pendingStatus = 0;
  return 0;
}

void NoteIndexCall(TableCursor* c, const char* call, const char* path) {
  StateOf(c).indexCalls.push_back(call);
  // A std::string must not be made from a null pointer, so a null path is recorded as an empty
  // one.
  StateOf(c).lastIndexPath = path ? path : "";
}

Result OpenIndex(TableCursor* c, const char* path, uint16_t, uint16_t) {
  NoteIndexCall(c, "open", path);
  return StateOf(c).openIndexResult;
}

Result CloseIndex(TableCursor* c, const char* path, uint16_t) {
  NoteIndexCall(c, "close", path);
  return 0;
}

// No order is ever found.
Result FindOrder(TableCursor* c, const char* path, const char*, uint16_t, IndexOrder**) {
  // Noted although the search fails, so that tests can see how often and in which order the
  // adapter tried.
  NoteIndexCall(c, "find", path);
  return ErrIndexNotFound;
}

Result GetOrderPosition(TableCursor* c, const char* path, const char*, uint16_t, uint16_t* position) {
  NoteIndexCall(c, "position", path);
  *position = 3;
  return 0;
}

Result RegenerateIndexes(TableCursor* c, uint16_t*) { return StateOf(c).regenerateResult; }

Result RebuildFilterBitmap(TableCursor* c, int16_t mode) {
  StateOf(c).bitmapRebuilds.push_back(mode);
  return 0;
}

Result CloseCursor(TableCursor* c) {
  // Has to come before the delete, because the table is reached through the cursor's own state.
  ++TableOf(c).closes;
  delete reinterpret_cast<FakeCursor*>(c);
  return 0;
}

}  // namespace

// The cast works because base is the first member of FakeCursor. It holds only for cursors made by
// NewFakeCursor.
FakeState& StateOf(TableCursor* c) { return reinterpret_cast<FakeCursor*>(c)->state; }

FakeCursor* NewFakeCursor(FakeTable* table) {
  auto* f = new FakeCursor{};
  f->state.table = table;
  // An adapter path that calls a table cursor operation not set here needs a fake for it added to
  // this list.
  CursorOps& ops = f->base.opsTable;
  ops.GetRecord = GetRecord;
  ops.SetToRecNo = SetToRecNo;
  ops.GetRecNo = GetRecNo;
  ops.GetBookmark = GetBookmark;
  ops.SetToBookmark = SetToBookmark;
  ops.GetBookmarkSize = GetBookmarkSize;
  ops.MoveRelative = MoveRelative;
  ops.GetProp = GetProp;
  ops.RereadTable = RereadTable;
  ops.GetChangeCounter = GetChangeCounter;
  ops.InsertRecord = InsertRecord;
  ops.ModifyRecord = ModifyRecord;
  ops.DeleteRecord = DeleteRecord;
  ops.RecallRecord = RecallRecord;
  ops.InsertRecordAt = InsertRecordAt;
  ops.WriteRecordBlock = WriteRecordBlock;
  ops.ReadRecordBlock = ReadRecordBlock;
  ops.GetTranslationMode = GetTranslationMode;
  ops.GetEngineCursorHandle = GetEngineCursorHandle;
  ops.CloneCursor = CloneCursor;
  ops.SetOwner = SetOwner;
  ops.CloseCursor = CloseCursor;
  ops.AddIndex = AddIndex;
  ops.SetToBegin = SetToBegin;
  ops.OpenIndex = OpenIndex;
  ops.CloseIndex = CloseIndex;
  ops.FindOrder = FindOrder;
  ops.GetOrderPosition = GetOrderPosition;
  ops.RegenerateIndexes = RegenerateIndexes;
  ops.RebuildFilterBitmap = RebuildFilterBitmap;
  ops.FindFirstBlobField = FindFirstBlobField;
  ops.CopyBlobsFrom = CopyBlobsFrom;
  // Points into the object itself, so a FakeCursor must not be copied: the copy would still use
  // the first one's table.
  f->base.ops = &ops;
  return f;
}

CursorAdapter* NewAdapterOver(FakeCursor* cursor) {
  // The zeroed memory leaves the fields not set below, such as driver, database and activeOrder,
  // null. Tests that need them fill them in.
  auto* a = static_cast<CursorAdapter*>(EngineAllocZeroed(1, sizeof(CursorAdapter)));
  a->opsTable = kAdapterOpsTemplate;
  // The adapter has to use its own copy, so that patching slots for an order affects no other
  // adapter.
  a->ops = &a->opsTable;
  a->self = a;
  a->engineFixedWord1 = kAdapterFixedWord1;
  // The cursor must be in place before the stamp is taken, since the change counter is read
  // through it.
  a->tableCursor = &cursor->base;
  TakeChangeStamp(a);
  return a;
}

}  // namespace adaptertest
