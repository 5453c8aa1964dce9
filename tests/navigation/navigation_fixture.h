// Support of the navigation tests: tables whose records carry their own number in NAME, some of
// them marked deleted, record patches written straight into the file as another program would,
// and walks that list the record numbers a cursor delivers.
#pragma once
#include <set>
#include <string>
#include <vector>

#include "cursor_fixture.h"

namespace navtest {

using cursortest::Bytes;

class NavigationTest : public cursortest::CursorTest {
 protected:
  // Writes name with records 1..records, NAME "R<n>", the numbers in deleted marked deleted.
  void WriteNumbered(const std::string& name, uint32_t records, const std::set<uint32_t>& deleted = {},
                     const std::vector<dbf::NewField>& fields = cursortest::KnownFields());
  // Changes the delete flag of record n in the file itself.
  void PatchDeleteFlag(const std::string& name, uint32_t n, char flag);
  // Appends one numbered record to the file itself, as another program would.
  void AppendRaw(const std::string& name);

  // Opens name with soft delete set as asked (1: deleted records visible).
  TableCursor* OpenWith(const std::string& name, uint16_t includeDeleted, uint16_t shareMode = 0);

  // The record numbers read by repeated next (prior) calls from the current position, and the
  // result that ended the walk.
  std::vector<uint32_t> WalkForward(TableCursor* c, Result* end = nullptr);
  std::vector<uint32_t> WalkBackward(TableCursor* c, Result* end = nullptr);
};

// The number in NAME of a record image ("R<n>"); 0 when it holds none.
uint32_t NumberOf(const uint8_t* record);
// A filter callback that passes every record but "R4", where it stops the walk (-2).
int16_t StopAtFour(uintptr_t, const uint8_t* record, uint32_t);

}  // namespace navtest
