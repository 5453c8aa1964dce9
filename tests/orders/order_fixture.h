// Support of the index order tests: a table CUST.DBF (NAME C(10), AMOUNT N(8,2), FLAG L, DAY D)
// of given rows with a production index of given tags, the orders filled from the records as
// record changes fill them, stored records replaced under the orders' feet, the keys of a tag
// in key order, and the two checks of an index: the driver's (with the records) and the
// independent checker's.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "cursor/index_order.h"
#include "cursor_fixture.h"
#include "storage/index/index_create.h"

namespace ordertest {

struct Row {
  Row(std::string n, std::string a, bool d = false, std::string y = {})
      : name(std::move(n)), amount(std::move(a)), deleted(d), day(std::move(y)) {}
  std::string name;
  std::string amount;  // as the field holds it, right-aligned by Image
  bool deleted;
  std::string day;  // YYYYMMDD or empty
};

// A record image of the table's layout (28 bytes).
std::string Image(const Row& row);

NewTagDefinition Tag(const char* name, const char* expression, char type, uint16_t length, bool descending = false,
                     bool unique = false, const char* forExpression = nullptr);

class OrderTest : public cursortest::CursorTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // CUST.DBF with these rows and, when tags are given, a production CUST.MDX of them (blocks of
  // pagesPerBlock pages), empty.
  void MakeTable(const std::vector<Row>& rows, const std::vector<NewTagDefinition>& tags, uint16_t pagesPerBlock = 2);
  // Every order of the cursor receives the key of every record, as inserts give them.
  void FillOrders(TableCursor* c);
  // The order of that tag name ("" for an NDX file).
  IndexOrder* OrderOf(TableCursor* c, const char* tag);
  // Replaces stored record n with image, without touching an index.
  void StoreRecord(TableCursor* c, uint32_t n, const std::string& image);
  // A record change's key maintenance as the cursor's record changes run it: old keys from the
  // stored record, new ones from row, changed keys replaced inside update brackets (keep: the
  // orders keep their positions), then the record stored.
  void Change(TableCursor* c, uint32_t n, const Row& row, uint16_t keep = 0);
  // Puts the order on record n's entry.
  void StandOn(IndexOrder* o, uint32_t n);
  uint32_t PositionRecord(IndexOrder* o);
  // The record numbers the order's walk delivers from its beginning (forward) or its end,
  // and the code that ended it.
  std::vector<uint32_t> Walk(IndexOrder* o, bool forward, Result* end = nullptr);
  // The record numbers of the tag's keys in key order, walked on a path of their own.
  std::vector<uint32_t> TagRecords(IndexOrder* o);
  // The driver's structural check of the order's index file with every key against the
  // records; the findings are the failure message.
  ::testing::AssertionResult IndexSound(TableCursor* c, IndexOrder* o);
  // The independent checker on a closed index file with its table.
  ::testing::AssertionResult PeerSound(const std::string& index, const std::string& table);
};

}  // namespace ordertest
