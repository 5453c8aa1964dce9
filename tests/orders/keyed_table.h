// The table most walk and seek tests read: fourteen records under four tags, deleted ones among
// them, opened with every order filled.
#pragma once
#include <cstring>
#include <vector>

#include "abi/cursor_props.h"
#include "cursor/cursor_lists.h"
#include "order_fixture.h"

namespace ordertest {

// NAME order: ALPHA 2 5 10*, BRAVO 4 7*, CHARLIE 3* 9, DELTA 1, ECHO 6 12, FOXTROT 8, GOLF 11,
// HOTEL 13*, INDIA 14 (* deleted).
inline const std::vector<Row> kRows = {
    {"DELTA", "4"}, {"ALPHA", "1"},       {"CHARLIE", "3", true}, {"BRAVO", "2"},   {"ALPHA", "5"},
    {"ECHO", "6"},  {"BRAVO", "7", true}, {"FOXTROT", "8"},       {"CHARLIE", "9"}, {"ALPHA", "10", true},
    {"GOLF", "11"}, {"ECHO", "12"},       {"HOTEL", "13", true},  {"INDIA", "14"},
};
// Record numbers in NAME order, equal names by ascending record number: ALPHA gives 2, 5, 10.
// Deleted records have keys too, so all fourteen are here.
inline const std::vector<uint32_t> kAll = {2, 5, 10, 4, 7, 3, 9, 1, 6, 12, 8, 11, 13, 14};
// kAll without the deleted records 3, 7, 10 and 13, which leaves ten; keep it in step with the
// rows.
inline const std::vector<uint32_t> kVisible = {2, 5, 4, 9, 1, 6, 12, 8, 11, 14};

inline std::vector<uint32_t> Reversed(std::vector<uint32_t> v) { return {v.rbegin(), v.rend()}; }

// Accepts by record number alone and ignores the image, so the expected result can be read off a
// list: 5 passes, 4 does not.
inline int16_t OddRecords(uintptr_t, const uint8_t*, uint32_t recNo) { return recNo % 2 ? 1 : 0; }

class KeyedTableTest : public OrderTest {
 protected:
  void SetUp() override {
    // MakeTable leaves the tags empty, so FillOrders must run after the open and before a test
    // walks an order. BIG then holds records 9 to 14, whose amounts exceed 8.
    OrderTest::SetUp();
    MakeTable(kRows, {Tag("NAME", "NAME", 'C', 10), Tag("DESCNAME", "NAME", 'C', 10, true),
                      Tag("BIG", "NAME", 'C', 10, false, false, "AMOUNT > 8"), Tag("AMOUNT", "AMOUNT", 'N', 12)});
    c_ = OpenOk("CUST.DBF");
    ASSERT_NE(c_, nullptr);
    FillOrders(c_);
    name_ = OrderOf(c_, "NAME");
  }
  // The cursor's flag and its orders are set together, so that both treat deleted records alike.
  void ShowDeleted(bool show) {
    c_->includeDeleted = show;
    ASSERT_EQ(TellOrdersSoftDelete(c_, show), 0);
  }
  void Range(const char* low, uint16_t lowInclusive, const char* high, uint16_t highInclusive) {
    // A null bound goes on as a null pointer with length 0, since strlen must not see it.
    const uint16_t lowLength = low ? static_cast<uint16_t>(std::strlen(low)) : 0;
    const uint16_t highLength = high ? static_cast<uint16_t>(std::strlen(high)) : 0;
    ASSERT_EQ(name_->ops->SetRange(name_, 1, 0, lowLength, low, lowInclusive, 0, highLength, high, highInclusive), 0);
  }
  // Record numbers start at 1, so 0 can stand for "no record"; the reason is left in r.
  uint32_t Next(IndexOrder* o, Result* r) {
    RecordProps props{};
    *r = o->ops->GetNextRecord(o, 0, nullptr, &props);
    return *r ? 0 : props.recNo;
  }
  TableCursor* c_ = nullptr;
  IndexOrder* name_ = nullptr;
};

}  // namespace ordertest
