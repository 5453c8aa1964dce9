// A TableCursor stand-in for the adapter's tests: its own operations table answers from a
// small state (position, change counter, path, results to give), so that the adapter's own
// logic can be driven where the real cursor's operations are not the point of the test.
#pragma once
#include <string>
#include <vector>

#include "adapter/adapter_open.h"
#include "adapter/adapter_ops_template.h"
#include "cursor/table_cursor.h"

namespace adaptertest {

// What cursors on one table share.
struct FakeTable {
  uint16_t changeCounter = 7;
  uint32_t recordCount = 10;
  std::string path = "/data/CUST.DBF";
  int closes = 0;
};

struct FakeState {
  FakeTable* table = nullptr;
  uint32_t recNo = 0;
  uint16_t pendingStatus = 0;
  uint32_t engineHandle = 0x4242;
  uint16_t translationMode = 0;
  Result changeResult = 0;  // what the record-changing operations answer
  Result rereadResult = 0;
  Result cloneResult = 0;
  int rereads = 0;
  int moves = 0;
  uintptr_t owner = 0;
  uint16_t hasBlobFields = 0;
  std::vector<uint8_t> addedDesc;  // the description AddIndex was given
  TableCursor* addSource = nullptr;
  TableCursor* blobSource = nullptr;
  int blobCopies = 0;
  std::string lastIndexPath;  // what OpenIndex, CloseIndex, FindOrder or GetOrderPosition was given
  std::vector<std::string> indexCalls;
  Result openIndexResult = 0;
  Result regenerateResult = 0;
  std::vector<int16_t> bitmapRebuilds;  // the modes RebuildFilterBitmap was called with
};

struct FakeCursor {
  TableCursor base;
  FakeState state;
};

FakeCursor* NewFakeCursor(FakeTable* table);
FakeState& StateOf(TableCursor* c);

// An adapter over cursor, made as the open makes one (its own copy of the template, the change
// stamp read). Closed through its slot 27, which also frees the fake cursor.
CursorAdapter* NewAdapterOver(FakeCursor* cursor);

}  // namespace adaptertest
