// The filter list: client callbacks that skip records, activation, priorities, dropping,
// reports, clones, and the combined record set that lets a walk jump between passing records.
#include <cstring>

#include "cursor/filter_list.h"
#include "storage/lock/lock_manager.h"
#include "cursor/navigation.h"
#include "engine/binding.h"
#include "expr/record_set.h"
#include "navigation_fixture.h"

namespace navtest {
namespace {

using List = std::vector<uint32_t>;

// Counts its calls in the client data and passes the records whose number is a multiple of 3.
struct CallLog {
  int calls = 0;
  List seen;
};
int16_t MultiplesOfThree(uintptr_t data, const uint8_t* record, uint32_t recNo) {
  auto* log = reinterpret_cast<CallLog*>(data);
  ++log->calls;
  log->seen.push_back(recNo);
  return NumberOf(record) % 3 == 0 ? 1 : 0;
}
int16_t Odd(uintptr_t, const uint8_t* record, uint32_t) { return NumberOf(record) % 2; }
int16_t All(uintptr_t, const uint8_t*, uint32_t) { return 1; }

void* Callback(int16_t (*f)(uintptr_t, const uint8_t*, uint32_t)) { return reinterpret_cast<void*>(f); }

class FilterTest : public NavigationTest {
 protected:
  void* Add(TableCursor* c, int16_t (*f)(uintptr_t, const uint8_t*, uint32_t), uint16_t priority = 1,
            uintptr_t data = 0) {
    void* handle = nullptr;
    EXPECT_EQ(c->ops->AddFilter(c, data, priority, 0, nullptr, Callback(f), &handle), 0);
    return handle;
  }
  // The reported record with its members aligned.
  struct Report {
    uint16_t id, priority, option, active;
    uintptr_t handle, clientData, callback, expression;
  };
  Report Info(TableCursor* c, void* handle, uint16_t id, uint16_t position, Result expect = 0) {
    FilterInfo info{};
    EXPECT_EQ(c->ops->GetFilterInfo(c, handle, id, position, &info), expect);
    return {info.id, info.priority, info.option, info.active, info.handle, info.clientData, info.callback, info.expression};
  }
};

TEST_F(FilterTest, ACallbackFilterSkipsRecordsOnceActive) {
  WriteNumbered("T.DBF", 10, {6});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  CallLog log;
  void* f = Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(c->ops->HasFilters(c), 1);
  EXPECT_EQ(WalkForward(c).size(), 9u) << "a new filter starts inactive";
  EXPECT_EQ(log.calls, 0);
  ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  EXPECT_EQ(WalkForward(c), (List{3, 9})) << "record 6 is deleted";
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  EXPECT_EQ(WalkBackward(c), (List{9, 3}));
  uint32_t count = 0;
  ASSERT_EQ(c->ops->CountVisibleRecords(c, &count), 0);
  EXPECT_EQ(count, 2u);
  // A filtered record is "no current record" to a single read; the position stays.
  ASSERT_EQ(c->ops->SetToRecNo(c, 4, nullptr), 0);
  uint8_t record[28];
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, nullptr), ErrNoCurrentRecord);
  uint32_t five = 5;
  EXPECT_EQ(c->ops->GetRecordAt(c, &five, 0, record, nullptr), ErrNoCurrentRecord);
  EXPECT_EQ(c->currentRecNo, 4u);
  ASSERT_EQ(c->ops->DeactivateFilter(c, f), 0);
  ASSERT_EQ(c->ops->GetRecord(c, 0, record, nullptr), 0);
}

TEST_F(FilterTest, EveryActiveFilterMustPass) {
  WriteNumbered("T.DBF", 12);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  CallLog log;
  Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
  Add(c, Odd, 2);
  ASSERT_EQ(c->ops->ActivateFilter(c, nullptr), 0);
  EXPECT_EQ(WalkForward(c), (List{3, 9}));
  int32_t moved = 0;
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  EXPECT_EQ(c->ops->GetRelativeRecord(c, 3, 0, nullptr, nullptr, &moved), ErrEndOfTable);
  EXPECT_EQ(moved, 2);
}

TEST_F(FilterTest, AddRefusesAFilterWithNothingToEvaluate) {
  WriteNumbered("T.DBF", 2);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  void* handle = reinterpret_cast<void*>(1);
  EXPECT_EQ(c->ops->AddFilter(c, 0, 1, 0, nullptr, nullptr, &handle), ErrFilterEmpty);
  EXPECT_EQ(handle, nullptr);
  // An expression the engine cannot compile, and no callback to fall back on.
  const uint8_t expression[8] = {1, 0, 8, 0, 0, 0, 0, 0};
  EXPECT_EQ(c->ops->AddFilter(c, 0, 1, 0, expression, nullptr, &handle), ErrInvalidState);
  const uint8_t truncated[4] = {1, 0, 2, 0};
  EXPECT_EQ(c->ops->AddFilter(c, 0, 1, 0, truncated, Callback(Odd), &handle), ErrInvalidParameter);
  EXPECT_EQ(c->ops->HasFilters(c), 0);
}

TEST_F(FilterTest, AnExpressionBesideACallbackIsKeptAsACopy) {
  WriteNumbered("T.DBF", 2);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  uint8_t expression[8] = {1, 0, 8, 0, 7, 7, 7, 7};
  void* handle = nullptr;
  ASSERT_EQ(c->ops->AddFilter(c, 0x77, 4, 9, expression, Callback(Odd), &handle), 0);
  std::memset(expression, 0, sizeof expression);
  Report info = Info(c, handle, 0, 0);
  EXPECT_EQ(info.id, 1);
  EXPECT_EQ(info.handle, reinterpret_cast<uintptr_t>(handle));
  EXPECT_EQ(info.clientData, 0x77u);
  EXPECT_EQ(info.priority, 4);
  EXPECT_EQ(info.option, 9);
  EXPECT_EQ(info.callback, reinterpret_cast<uintptr_t>(Odd));
  EXPECT_EQ(info.active, 0);
  const auto* copy = reinterpret_cast<const uint8_t*>(info.expression);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy[2], 8);
  EXPECT_EQ(copy[7], 7);
}

TEST_F(FilterTest, TheListKeepsAscendingPriorityAndReportsByPositionAndId) {
  WriteNumbered("T.DBF", 2);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  void* a = Add(c, Odd, 5);
  void* b = Add(c, Odd, 1);
  void* d = Add(c, Odd, 5);
  void* e = Add(c, Odd, 3);
  std::vector<void*> order;
  for (uint16_t position = 1; position <= 4; ++position) order.push_back(reinterpret_cast<void*>(Info(c, nullptr, 0, position).handle));
  EXPECT_EQ(order, (std::vector<void*>{b, e, a, d})) << "equal priorities keep the order of adding";
  Info(c, nullptr, 0, 5, ErrFilterNotFound);
  EXPECT_EQ(Info(c, nullptr, 3, 0).handle, reinterpret_cast<uintptr_t>(d));
  Info(c, nullptr, 9, 0, ErrFilterNotFound);
  int other = 0;
  Info(c, &other, 0, 0, ErrFilterNotFound);
}

TEST_F(FilterTest, DroppingFiltersOneByOneAndAll) {
  WriteNumbered("T.DBF", 6);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->ops->DropFilter(c, nullptr), 0) << "nothing to drop";
  int stranger = 0;
  EXPECT_EQ(c->ops->DropFilter(c, &stranger), ErrFilterNotFound);
  EXPECT_EQ(c->ops->ActivateFilter(c, nullptr), ErrFilterNotFound);
  void* odd = Add(c, Odd);
  CallLog log;
  void* three = Add(c, MultiplesOfThree, 2, reinterpret_cast<uintptr_t>(&log));
  ASSERT_EQ(c->ops->ActivateFilter(c, nullptr), 0);
  EXPECT_EQ(WalkForward(c), (List{3}));
  EXPECT_EQ(c->ops->DropFilter(c, &stranger), ErrFilterNotFound);
  ASSERT_EQ(c->ops->DropFilter(c, three), 0);
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  EXPECT_EQ(WalkForward(c), (List{1, 3, 5}));
  EXPECT_EQ(c->ops->HasFilters(c), 1);
  ASSERT_EQ(c->ops->DropFilter(c, odd), 0);
  EXPECT_EQ(c->ops->HasFilters(c), 0);
  EXPECT_EQ(c->filterIdCounter, 0) << "ids start again with an empty list";
  Add(c, Odd);
  Add(c, Odd);
  ASSERT_EQ(c->ops->DropFilter(c, nullptr), 0);
  EXPECT_EQ(c->ops->HasFilters(c), 0);
  EXPECT_EQ(c->filters, nullptr);
}

TEST_F(FilterTest, AFilterCallbackSeesEveryCandidateOnceOnAPlainWalk) {
  WriteNumbered("T.DBF", 5, {2});
  TableCursor* c = OpenWith("T.DBF", 0);
  ASSERT_NE(c, nullptr);
  CallLog log;
  void* f = Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
  ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
  WalkForward(c);
  EXPECT_EQ(log.seen, (List{1, 3, 4, 5})) << "hidden deleted records are not offered to filters";
}

TEST_F(FilterTest, AClonedCursorFiltersAlike) {
  WriteNumbered("T.DBF", 9);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  void* inactive = Add(c, Odd, 7);
  CallLog log;
  void* f = Add(c, MultiplesOfThree, 2, reinterpret_cast<uintptr_t>(&log));
  ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
  TableCursor* clone = nullptr;
  ASSERT_EQ(c->ops->CloneCursor(c, 0, &clone), 0);
  Keep(clone);
  EXPECT_EQ(WalkForward(clone), (List{3, 6, 9}));
  EXPECT_EQ(Info(clone, nullptr, 0, 1).id, Info(c, f, 0, 0).id);
  EXPECT_EQ(Info(clone, nullptr, 0, 2).active, 0);
  EXPECT_EQ(clone->filterIdCounter, c->filterIdCounter);
  ASSERT_EQ(c->ops->DropFilter(c, inactive), 0);
  EXPECT_EQ(Info(clone, nullptr, 0, 2).priority, 7) << "the clone's list is its own";
}

// A filter whose own record set is exact: the walk jumps between its members, and the callback
// is asked about the members only.
class FilterSetTest : public FilterTest {
 protected:
  void GiveExactSet(void* handle, const List& members, uint32_t records) {
    auto* node = static_cast<FilterNode*>(handle);
    RecordSet* set = nullptr;
    ASSERT_EQ(CreateRecordSet(records, &set), 0);
    for (uint32_t n : members) ASSERT_EQ(SetRecord(set, n), 0);
    node->bitmap = set;
    node->hasBitmap = kSetExact;
  }
};

TEST_F(FilterSetTest, AnExactSetDecidesWithoutCallingTheFilter) {
  WriteNumbered("T.DBF", 20);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  CallLog log;
  void* f = Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
  GiveExactSet(f, {3, 6, 15}, 20);
  ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
  ASSERT_NE(c->bitmap, nullptr);
  EXPECT_EQ(c->bitmapValid, kSetExact);
  EXPECT_EQ(WalkForward(c), (List{3, 6, 15}));
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  EXPECT_EQ(WalkBackward(c), (List{15, 6, 3}));
  EXPECT_EQ(log.seen, (List{3, 6, 15, 15, 6, 3}));
  log.seen.clear();
  uint32_t count = 0;
  ASSERT_EQ(c->ops->CountVisibleRecords(c, &count), 0);
  EXPECT_EQ(count, 3u) << "an exact set is counted";
  uint8_t record[28];
  uint32_t nine = 9;
  EXPECT_EQ(c->ops->GetRecordAt(c, &nine, 0, record, nullptr), ErrNoCurrentRecord) << "outside the set";
  EXPECT_EQ(log.seen, List{});
  uint32_t six = 6;
  ASSERT_EQ(c->ops->GetRecordAt(c, &six, 1, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 6u);
  ASSERT_EQ(c->tableLock->ops->UnlockRecord(c->tableLock, &six), 0);
  // Without an active filter there is no combined set.
  ASSERT_EQ(c->ops->DeactivateFilter(c, f), 0);
  EXPECT_EQ(c->bitmap, nullptr);
  EXPECT_EQ(c->bitmapValid, kSetNone);
}

TEST_F(FilterSetTest, ACallbackFilterBesideASetMakesItASuperset) {
  WriteNumbered("T.DBF", 20);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  CallLog log;
  void* withSet = Add(c, All, 1);
  GiveExactSet(withSet, {3, 5, 9, 12, 15}, 20);
  Add(c, MultiplesOfThree, 2, reinterpret_cast<uintptr_t>(&log));
  ASSERT_EQ(c->ops->ActivateFilter(c, nullptr), 0);
  EXPECT_EQ(c->bitmapValid, kSetSuperset);
  EXPECT_EQ(WalkForward(c), (List{3, 9, 12, 15})) << "the set's members, confirmed by the callback";
  EXPECT_EQ(log.seen, (List{3, 5, 9, 12, 15})) << "only members are evaluated";
  uint32_t count = 0;
  ASSERT_EQ(c->ops->CountVisibleRecords(c, &count), 0);
  EXPECT_EQ(count, 4u) << "a superset is counted by walking";
}

}  // namespace
}  // namespace navtest
