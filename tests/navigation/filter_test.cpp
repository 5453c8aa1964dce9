// The filter list: client callbacks that skip records, activation, priorities, dropping,
// reports, clones, and the combined record set that lets a walk jump between passing records.
#include <cstring>

#include "abi/capability_records.h"
#include "abi/filter_tree.h"
#include "adapter/adapter_open.h"
#include "cursor/filter_list.h"
#include "cursor/navigation.h"
#include "engine/binding.h"
#include "expr/filter_eval.h"
#include "expr/record_set.h"
#include "filter_tree_writer.h"
#include "navigation_fixture.h"
#include "settings.h"
#include "storage/dbf/dbf_file.h"
#include "storage/lock/lock_manager.h"

namespace navtest {
namespace {

using List = std::vector<uint32_t>;

// Counts its calls in the client data and passes the records whose number is a multiple of 3.
struct CallLog {
  // Stays zero until the callback runs, so a test can prove that an inactive filter was not
  // consulted at all.
  int calls = 0;
  // Record numbers in the order they were asked about, repeats included. Most expectations on
  // evaluation order read this list.
  List seen;
};
// The log receives the record number, but the verdict comes from the number stored in the record:
// record 4 rewritten to hold R12 is logged as 4 and passes. The client data is dereferenced
// unchecked, so each filter using this callback needs the address of a CallLog that outlives its
// last evaluation.
int16_t MultiplesOfThree(uintptr_t data, const uint8_t* record, uint32_t recNo) {
  auto* log = reinterpret_cast<CallLog*>(data);
  ++log->calls;
  log->seen.push_back(recNo);
  return NumberOf(record) % 3 == 0 ? 1 : 0;
}
// The remainder is itself the verdict: 1 for an odd stored number, 0 for an even one. It ignores
// the client data, so Add can leave that at zero.
int16_t Odd(uintptr_t, const uint8_t* record, uint32_t) { return NumberOf(record) % 2; }
int16_t All(uintptr_t, const uint8_t*, uint32_t) { return 1; }

// AddFilter takes its callback as an untyped pointer. Keeping the cast behind this typed parameter
// makes the compiler check the callback's signature first.
void* Callback(int16_t (*f)(uintptr_t, const uint8_t*, uint32_t)) { return reinterpret_cast<void*>(f); }

class FilterTest : public NavigationTest {
 protected:
  // A failed AddFilter is reported with EXPECT because an ASSERT cannot be used in a function that
  // returns a value. The caller gets the handle either way. The default client data suits Odd and
  // All, but not MultiplesOfThree, which needs a log.
  void* Add(TableCursor* c, int16_t (*f)(uintptr_t, const uint8_t*, uint32_t), uint16_t priority = 1,
            uintptr_t data = 0) {
    void* handle = nullptr;
    EXPECT_EQ(c->ops->AddFilter(c, data, priority, 0, nullptr, Callback(f), &handle), 0);
    return handle;
  }
  // The reported record with its members aligned.
  struct Report {
    // Info fills these members by position, so their order has to match the order of its return
    // list. A swap among members of the same width would compile and mix up the reported values.
    uint16_t id, priority, option, active;
    uintptr_t handle, clientData, callback, expression;
  };
  // A filter can be looked up by handle, by id or by its place in the list counted from 1. The
  // tests set one of the three and leave the others null or zero. When an error is expected, only
  // the result code is of interest and the returned report is ignored.
  Report Info(TableCursor* c, void* handle, uint16_t id, uint16_t position, Result expect = 0) {
    FilterInfo info{};
    EXPECT_EQ(c->ops->GetFilterInfo(c, handle, id, position, &info), expect);
    return {info.id,     info.priority,   info.option,   info.active,
            info.handle, info.clientData, info.callback, info.expression};
  }
};

// Of the ten records, 3, 6 and 9 are multiples of three and 6 is deleted, which leaves 3 and 9.
// Walks both ways, the count and the single reads must all agree with that.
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
  // The walk with the inactive filter ran to the end of the table, so the cursor has to go back
  // before it can walk again.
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
  // Record 4 is neither deleted nor out of range, so the filter alone causes this refusal.
  EXPECT_EQ(c->ops->GetRecord(c, 0, record, nullptr), ErrNoCurrentRecord);
  uint32_t five = 5;
  EXPECT_EQ(c->ops->GetRecordAt(c, &five, 0, record, nullptr), ErrNoCurrentRecord);
  EXPECT_EQ(c->currentRecNo, 4u);
  // No repositioning happens here: once the filter is off, the same read succeeds on record 4,
  // which shows that the refused reads left the cursor where it was.
  ASSERT_EQ(c->ops->DeactivateFilter(c, f), 0);
  ASSERT_EQ(c->ops->GetRecord(c, 0, record, nullptr), 0);
}

// Among twelve records the first filter passes 3, 6, 9 and 12 and the second passes the odd ones,
// so both together leave 3 and 9.
TEST_F(FilterTest, EveryActiveFilterMustPass) {
  WriteNumbered("T.DBF", 12);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  CallLog log;
  Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
  Add(c, Odd, 2);
  // A null handle activates the whole list at once.
  ASSERT_EQ(c->ops->ActivateFilter(c, nullptr), 0);
  EXPECT_EQ(WalkForward(c), (List{3, 9}));
  int32_t moved = 0;
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  // Three steps are asked for from the start, but only records 3 and 9 pass. The move runs into
  // the end and reports the two steps it did make.
  EXPECT_EQ(c->ops->GetRelativeRecord(c, 3, 0, nullptr, nullptr, &moved), ErrEndOfTable);
  EXPECT_EQ(moved, 2);
}

TEST_F(FilterTest, AddRefusesAFilterWithNothingToEvaluate) {
  WriteNumbered("T.DBF", 2);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  // The handle starts out non-null so that the check below proves the refused call cleared it.
  void* handle = reinterpret_cast<void*>(1);
  EXPECT_EQ(c->ops->AddFilter(c, 0, 1, 0, nullptr, nullptr, &handle), ErrFilterEmpty);
  EXPECT_EQ(handle, nullptr);
  // An expression the engine cannot compile, and no callback to fall back on.
  const uint8_t expression[8] = {1, 0, 8, 0, 0, 0, 0, 0};
  EXPECT_EQ(c->ops->AddFilter(c, 0, 1, 0, expression, nullptr, &handle), ErrInvalidState);
  const uint8_t truncated[4] = {1, 0, 2, 0};
  // A callback is supplied this time and does not help: a malformed expression is refused
  // outright, while one that merely fails to compile can be accepted beside a callback.
  EXPECT_EQ(c->ops->AddFilter(c, 0, 1, 0, truncated, Callback(Odd), &handle), ErrInvalidParameter);
  EXPECT_EQ(c->ops->HasFilters(c), 0);
}

// The caller's buffer is wiped right after the call. The nonzero bytes read back through the
// report can therefore come only from a copy that the filter made.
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

// The filters are added with priorities 5, 1, 5, 3 and get the ids 1 to 4 in that order. Sorted by
// priority they stand as b, e, a, d, so id and position differ: id 3 is d, which is at position 4.
TEST_F(FilterTest, TheListKeepsAscendingPriorityAndReportsByPositionAndId) {
  WriteNumbered("T.DBF", 2);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  void* a = Add(c, Odd, 5);
  void* b = Add(c, Odd, 1);
  void* d = Add(c, Odd, 5);
  void* e = Add(c, Odd, 3);
  std::vector<void*> order;
  for (uint16_t position = 1; position <= 4; ++position)
    order.push_back(reinterpret_cast<void*>(Info(c, nullptr, 0, position).handle));
  EXPECT_EQ(order, (std::vector<void*>{b, e, a, d})) << "equal priorities keep the order of adding";
  Info(c, nullptr, 0, 5, ErrFilterNotFound);
  EXPECT_EQ(Info(c, nullptr, 3, 0).handle, reinterpret_cast<uintptr_t>(d));
  Info(c, nullptr, 9, 0, ErrFilterNotFound);
  // The address of a local variable serves as a handle that is certainly not in the list.
  int other = 0;
  Info(c, &other, 0, 0, ErrFilterNotFound);
}

// On an empty list a null handle means success to DropFilter but ErrFilterNotFound to
// ActivateFilter, and an unknown handle is an error to both an empty and a filled list. Client
// code may depend on each of these answers.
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
  // Of records 1 to 6, the odd ones are 1, 3 and 5 and the multiples of three are 3 and 6, so only
  // 3 passes both.
  EXPECT_EQ(WalkForward(c), (List{3}));
  EXPECT_EQ(c->ops->DropFilter(c, &stranger), ErrFilterNotFound);
  ASSERT_EQ(c->ops->DropFilter(c, three), 0);
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  // The remaining filter is still active after its neighbour was dropped, so the odd records come
  // back without a new activation.
  EXPECT_EQ(WalkForward(c), (List{1, 3, 5}));
  EXPECT_EQ(c->ops->HasFilters(c), 1);
  ASSERT_EQ(c->ops->DropFilter(c, odd), 0);
  EXPECT_EQ(c->ops->HasFilters(c), 0);
  EXPECT_EQ(c->filterIdCounter, 0) << "ids start again with an empty list";
  Add(c, Odd);
  Add(c, Odd);
  // Dropping with a null handle removes both filters, and the list head must be null afterwards,
  // not merely report that it has no filters.
  ASSERT_EQ(c->ops->DropFilter(c, nullptr), 0);
  EXPECT_EQ(c->ops->HasFilters(c), 0);
  EXPECT_EQ(c->filters, nullptr);
}

// The order of checks matters to a client callback: the deleted flag is tested first, so record 2
// never reaches it, while the records it rejects, 1, 4 and 5, are each offered once.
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
  // Added first but with priority 7, this filter has id 1 and stands at position 2, behind the
  // active one with priority 2 and id 2.
  void* inactive = Add(c, Odd, 7);
  CallLog log;
  void* f = Add(c, MultiplesOfThree, 2, reinterpret_cast<uintptr_t>(&log));
  ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
  TableCursor* clone = nullptr;
  ASSERT_EQ(c->ops->CloneCursor(c, 0, &clone), 0);
  Keep(clone);
  // The clone passes the same client data to the callback, so its walk writes into the same log as
  // the source's would.
  EXPECT_EQ(WalkForward(clone), (List{3, 6, 9}));
  EXPECT_EQ(Info(clone, nullptr, 0, 1).id, Info(c, f, 0, 0).id);
  EXPECT_EQ(Info(clone, nullptr, 0, 2).active, 0);
  // With the counter carried over, the next filter added to the clone gets an id after those it
  // copied, not one already in its list.
  EXPECT_EQ(clone->filterIdCounter, c->filterIdCounter);
  // Dropping the filter from the source must leave the clone's second entry in place, which a
  // shared list would not do.
  ASSERT_EQ(c->ops->DropFilter(c, inactive), 0);
  EXPECT_EQ(Info(clone, nullptr, 0, 2).priority, 7) << "the clone's list is its own";
}

// A filter whose own record set is exact: the walk jumps between its members, and the callback
// is asked about the members only.
class FilterSetTest : public FilterTest {
 protected:
  // The handle from AddFilter is the FilterNode itself, so the set is planted directly in the
  // node, which then owns it. The tests call this before ActivateFilter, after which they expect a
  // combined set on the cursor. The records argument is the number of records the set covers,
  // which may be fewer than the table has. An ASSERT that fails here leaves only this helper; the
  // calling test goes on.
  void GiveExactSet(void* handle, const List& members, uint32_t records) {
    auto* node = static_cast<FilterNode*>(handle);
    RecordSet* set = nullptr;
    ASSERT_EQ(CreateRecordSet(records, &set), 0);
    for (uint32_t n : members) ASSERT_EQ(SetRecord(set, n), 0);
    node->bitmap = set;
    node->hasBitmap = kSetExact;
  }
};

// The set {3, 6, 15} is deliberately narrower than the callback, which would also pass 9, 12 and
// 18. Whatever shows up in a walk therefore reveals which of the two picked the candidates.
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
  // Clearing the log here lets one check further down cover both the count and the refused read:
  // neither may ask the callback.
  log.seen.clear();
  uint32_t count = 0;
  ASSERT_EQ(c->ops->CountVisibleRecords(c, &count), 0);
  EXPECT_EQ(count, 3u) << "an exact set is counted";
  uint8_t record[28];
  uint32_t nine = 9;
  // Record 9 would satisfy the callback. It is refused because the set covers it and does not
  // contain it.
  EXPECT_EQ(c->ops->GetRecordAt(c, &nine, 0, record, nullptr), ErrNoCurrentRecord) << "outside the set";
  EXPECT_EQ(log.seen, List{});
  uint32_t six = 6;
  // This read takes a lock on record 6, which is given back below so that it does not outlast the
  // check.
  ASSERT_EQ(c->ops->GetRecordAt(c, &six, 1, record, nullptr), 0);
  EXPECT_EQ(NumberOf(record), 6u);
  ASSERT_EQ(c->tableLock->ops->UnlockRecord(c->tableLock, &six), 0);
  // Without an active filter there is no combined set.
  ASSERT_EQ(c->ops->DeactivateFilter(c, f), 0);
  EXPECT_EQ(c->bitmap, nullptr);
  EXPECT_EQ(c->bitmapValid, kSetNone);
}

// One active filter has no set, so the combined set can only say which records may pass. Member 5
// is asked and rejected, while 6 and 18 would satisfy the callback but are not members and so are
// never visited.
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
  // Counting the members alone would give 5, because 5 is a member that the callback rejects.
  EXPECT_EQ(count, 4u) << "a superset is counted by walking";
}

// Absence from a set means something only up to its highest record. Records 4, 5, 7 and 8 are
// skipped as non-members, but 9 to 12 lie beyond the set and go to the callback, which passes 9
// and 12.
TEST_F(FilterSetTest, RecordsPastTheSetAreEvaluated) {
  WriteNumbered("T.DBF", 12);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  CallLog log;
  void* f = Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
  GiveExactSet(f, {3, 6}, 8);  // made when the table had 8 records
  ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
  ASSERT_EQ(c->bitmap->highest, 8u) << "the combined set covers what the filter's covers";
  EXPECT_EQ(WalkForward(c), (List{3, 6, 9, 12})) << "9 to 12 are not in the set, so they are asked";
  ASSERT_EQ(c->ops->SetToEnd(c), 0);
  EXPECT_EQ(WalkBackward(c), (List{12, 9, 6, 3}));
  uint8_t record[28];
  uint32_t nine = 9;
  // In a set covering 20 records a missing record 9 was refused. Here the set ends at 8, so the
  // same read asks the callback and succeeds.
  EXPECT_EQ(c->ops->GetRecordAt(c, &nine, 0, record, nullptr), 0);
  uint32_t count = 0;
  ASSERT_EQ(c->ops->CountVisibleRecords(c, &count), 0);
  // The set alone would give 2, missing records 9 and 12.
  EXPECT_EQ(count, 4u) << "a set short of the table is not counted alone";
}

// A watched object whose version the test moves.
struct Versioned {
  // This must remain the first member: Current receives a pointer to it and casts that back to the
  // whole Versioned.
  WatchedObject object{&kOps};
  // Starts at 1, the same version the tests pass to WatchObject, so a set counts as current until
  // a test changes this.
  uint8_t version = 1;
  // Reports whatever version the test has set and never fails, so a set can turn stale here only
  // through a changed version.
  static Result Current(WatchedObject* self, uint8_t* version) {
    *version = reinterpret_cast<Versioned*>(self)->version;
    return 0;
  }
  static constexpr WatchedObjectOps kOps{Current};
};

// While the set is current, record 5 is offered and rejected, and 6, 9 and 12 are missed because
// the set lacks them. Once it is stale, every record is evaluated and they appear.
TEST_F(FilterSetTest, AStaleSetIsDroppedAndTheFilterAsked) {
  WriteNumbered("T.DBF", 12);
  TableCursor* c = OpenWith("T.DBF", 1);
  ASSERT_NE(c, nullptr);
  CallLog log;
  void* f = Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
  GiveExactSet(f, {3, 5}, 12);  // 5 no longer passes: the data changed since
  Versioned index;
  ASSERT_EQ(WatchObject(static_cast<FilterNode*>(f)->bitmap, &index.object, 1), 0);
  ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
  EXPECT_EQ(WalkForward(c), (List{3})) << "the walk lands on the set's members, which are still asked";
  EXPECT_EQ(log.seen, (List{3, 5}));
  index.version = 2;
  // A changed version is not enough by itself: the clock has to move on by the check interval so
  // that the next walk looks at the version again.
  host::AdvanceTickCount(kWatchCheckMs);
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  EXPECT_EQ(WalkForward(c), (List{3, 6, 9, 12}));
  EXPECT_EQ(static_cast<FilterNode*>(f)->bitmap, nullptr) << "the filter lost its set";
  EXPECT_EQ(c->bitmap, nullptr);
}

// Block reads take their candidates from the combined set as single reads do: its members
// while it covers the records, every record past its highest; and a set found stale on the
// way hands the rest of the block over to the filter.
TEST_F(FilterSetTest, BlockReadsWalkTheSetAsSingleReadsDo) {
  WriteNumbered("T.DBF", 40);
  // Collects the stored numbers from a whole pass of block reads, starting at the first record.
  auto blockWalk = [](TableCursor* c, uint32_t step) {
    List seen;
    std::vector<uint8_t> buffer(28 * step);
    EXPECT_EQ(c->ops->SetToBegin(c), 0);
    for (Result r = 0; r == 0;) {
      // The count goes in as the room in the buffer and comes out as the number of records
      // delivered, so it has to be set again for each block.
      uint32_t count = step;
      r = c->ops->ReadRecordBlock(c, &count, buffer.data(), 0, nullptr);
      // Records are collected before the loop looks at the result, because the last block can
      // deliver some records together with ErrEndOfTable.
      for (uint32_t i = 0; i < count; ++i) seen.push_back(NumberOf(buffer.data() + 28 * i));
      EXPECT_TRUE(r == 0 || r == ErrEndOfTable) << r;
    }
    return seen;
  };
  const List multiples = {3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 33, 36, 39};
  // A step of 1 mirrors single reads, 2 leaves an odd record over from the thirteen that pass, and
  // 50 is more than the table holds. Each step opens a new cursor, since the stale pass costs the
  // filter its set.
  for (uint32_t step : {1u, 2u, 50u}) {
    TableCursor* c = OpenWith("T.DBF", 1);
    ASSERT_NE(c, nullptr);
    CallLog log;
    void* f = Add(c, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log));
    GiveExactSet(f, {3, 6, 9, 12, 15, 18}, 20);  // made when the table had 20 records
    Versioned index;
    ASSERT_EQ(WatchObject(static_cast<FilterNode*>(f)->bitmap, &index.object, 1), 0);
    ASSERT_EQ(c->ops->ActivateFilter(c, f), 0);
    EXPECT_EQ(WalkForward(c), multiples);
    log.seen.clear();
    EXPECT_EQ(blockWalk(c, step), multiples) << "blocks of " << step;
    // Unlike the single reads above, which do ask about members, a block read takes members of an
    // exact set as they are. The set covers 20 records, so the first record asked about is 21.
    EXPECT_EQ(log.seen.front(), 21u) << "the set's members are not asked; the records past it are";
    index.version = 2;
    host::AdvanceTickCount(kWatchCheckMs);
    EXPECT_EQ(blockWalk(c, step), multiples) << "stale, blocks of " << step;
    // The filter points at the log and its set was tied to the index, both local to this round, so
    // the cursor is closed before they go out of scope.
    ASSERT_EQ(Close(c), 0);
  }
}

// Nine records, a filter with an exact set of the multiples of three, the cursor tracking the
// file's changes.
class TrackingTest : public FilterSetTest {
 protected:
  // The watch registers the cursor's address with its file, which is how a record change finds its
  // way to the cursor's sets. If an ASSERT fails in here, the test body is not run.
  void SetUp() override {
    FilterSetTest::SetUp();
    WriteNumbered("T.DBF", 9);
    c_ = OpenWith("T.DBF", 1);
    ASSERT_NE(c_, nullptr);
    f_ = Add(c_, MultiplesOfThree, 1, reinterpret_cast<uintptr_t>(&log_));
    GiveExactSet(f_, {3, 6, 9}, 9);
    ASSERT_EQ(c_->ops->ActivateFilter(c_, f_), 0);
    ASSERT_EQ(c_->file->ops->AddWatch(c_->file, reinterpret_cast<uintptr_t>(c_)), 0);
  }
  TableCursor* c_ = nullptr;
  void* f_ = nullptr;
  // A member, not a local, because the filter added in SetUp keeps writing to it during the test
  // body.
  CallLog log_;
};

// The images are handed over directly and the file is never written, so the new bits can come only
// from evaluating the filter on these images.
TEST_F(TrackingTest, TrackingCursorsFollowARecordChange) {
  TableCursor* c = c_;
  void* f = f_;
  // Record 4 now holds R12, which passes; record 6 holds R7, which does not.
  uint8_t image[28];
  std::memset(image, ' ', sizeof image);
  std::memcpy(image + 1, "R12", 3);
  UpdateTrackingCursors(c->file, image, 4);
  // The trailing blank matters: it overwrites the 2 left from R12. Without it the name would read
  // R72, a multiple of three, and record 6 would wrongly stay in the set.
  std::memcpy(image + 1, "R7 ", 3);
  UpdateTrackingCursors(c->file, image, 6);
  bool bit = false;
  ASSERT_EQ(TestRecord(c->bitmap, 4, &bit), 0);
  EXPECT_TRUE(bit);
  ASSERT_EQ(TestRecord(c->bitmap, 6, &bit), 0);
  EXPECT_FALSE(bit);
  ASSERT_EQ(TestRecord(static_cast<FilterNode*>(f)->bitmap, 6, &bit), 0);
  EXPECT_FALSE(bit) << "the filter's own set too";
  // This was the one filter with a set, so dropping it must also remove the watch added in SetUp.
  ASSERT_EQ(c->ops->DropFilter(c, f), 0);
  EXPECT_EQ(c->file->watchCount, 0) << "no filter keeps a set: the cursor stops tracking";
}

TEST_F(TrackingTest, AChangeThroughTheCursorReachesTheSetsOfTrackingCursors) {
  TableCursor* c = c_;
  uint8_t image[28];
  uint32_t four = 4;
  ASSERT_EQ(c->ops->GetRecordAt(c, &four, 0, image, nullptr), ErrNoCurrentRecord) << "not in the set";
  uint8_t* stored = nullptr;
  // SetToRecNo does not consult the filter, so it still reaches record 4 and its image after the
  // filtered read refused it.
  ASSERT_EQ(c->ops->SetToRecNo(c, 4, &stored), 0);
  // The edit is made on a copy, so the cached image still holds the old contents when ModifyRecord
  // is called.
  std::memcpy(image, stored, sizeof image);
  std::memcpy(image + 1, "R12", 3);
  ASSERT_EQ(c->ops->ModifyRecord(c, 4, image, 0, 0), 0);
  ASSERT_EQ(c->ops->SetToBegin(c), 0);
  // The walk lists stored numbers in record order: records 3, 4, 6 and 9 hold 3, 12, 6 and 9.
  EXPECT_EQ(WalkForward(c), (List{3, 12, 6, 9})) << "record 4, now R12, passes";
}

// Filters with the engine's filter tree, added through a cursor adapter as the engine does:
// the engine compiles them into filter code.
class FilterCodeTest : public NavigationTest {
 protected:
  // Each adapter is also kept in the list that TearDown closes. A test that closes one itself has
  // to take it off that list.
  CursorAdapter* Adapter(uint16_t shareMode = 0) {
    CursorAdapter* a = nullptr;
    EXPECT_EQ(OpenCursorAdapter(db_.object(), "T", "VELLO", nullptr, nullptr, 0, {0, shareMode, 2, 0}, &a), 0);
    adapters_.push_back(a);
    return a;
  }
  // The adapters were opened on the fixture's database, so they are closed before the base class
  // tears that down.
  void TearDown() override {
    for (CursorAdapter* a : adapters_) a->ops->Close(a);
    NavigationTest::TearDown();
  }
  // NAME = "R<n>" in the 10-byte NAME field, as the exact comparison means it.
  static std::vector<uint8_t> NameIs(const char* name) {
    // The constant is padded with blanks to the full field width, as the stored name is: R4
    // becomes R4 and eight blanks. A shorter constant would not be the same ten bytes.
    host::FilterTreeWriter w;
    std::string padded(name);
    padded.resize(10, ' ');
    std::vector<uint8_t> tree;
    EXPECT_TRUE(w.Finish(w.Binary(TreeEqual, w.Field(1, "NAME"), w.Constant(LogText, padded.data(), 10)), &tree));
    return tree;
  }
  // Rewinds first, so one test can walk the same adapter repeatedly. Any nonzero result ends the
  // loop, the end of the table as well as an error.
  static std::vector<uint32_t> Walk(CursorAdapter* a) {
    std::vector<uint32_t> out;
    uint8_t record[64];
    uint8_t props[14];
    a->ops->SetToBegin(a);
    while (a->ops->GetNextRecord(a, 0, record, props) == 0) out.push_back(NumberOf(record));
    return out;
  }
  std::vector<CursorAdapter*> adapters_;
};

TEST_F(FilterCodeTest, ATreeAloneIsCompiledIntoFilterCode) {
  WriteNumbered("T.DBF", 6);
  CursorAdapter* a = Adapter();
  std::vector<uint8_t> tree = NameIs("R4");
  void* handle = nullptr;
  ASSERT_EQ(a->ops->AddFilter(a, 0, 1, 0, tree.data(), nullptr, &handle), 0);
  tree.assign(tree.size(), 0);  // the filter keeps its own copy
  auto* node = static_cast<FilterNode*>(handle);
  EXPECT_NE(node->compiled, nullptr);
  EXPECT_EQ(node->preferCallback, 1) << "a character constant";
  ASSERT_EQ(a->ops->ActivateFilter(a, handle), 0);
  EXPECT_EQ(Walk(a), (std::vector<uint32_t>{4}));
  // A tree the engine cannot compile needs a callback.
  host::FilterTreeWriter w;
  // Neither operand can be translated, so there is no filter code to fall back on. The same tree
  // is refused alone and accepted beside a callback, with its compiled member left null.
  std::vector<uint8_t> opaque;
  ASSERT_TRUE(w.Finish(w.Binary(TreeAnd, w.Opaque(), w.Opaque()), &opaque));
  void* none = nullptr;
  EXPECT_EQ(a->ops->AddFilter(a, 0, 1, 0, opaque.data(), nullptr, &none), ErrInvalidState);
  EXPECT_EQ(none, nullptr);
  ASSERT_EQ(a->ops->AddFilter(a, 0, 1, 0, opaque.data(), Callback(Odd), &none), 0);
  EXPECT_EQ(static_cast<FilterNode*>(none)->compiled, nullptr);
}

// The source's filter is dropped before either walk. The source then shows all six records, while
// the clone must still run its own code and find record 5.
TEST_F(FilterCodeTest, AClonesFilterCodeIsItsOwn) {
  WriteNumbered("T.DBF", 6);
  CursorAdapter* a = Adapter();
  const std::vector<uint8_t> tree = NameIs("R5");
  void* handle = nullptr;
  ASSERT_EQ(a->ops->AddFilter(a, 0, 1, 0, tree.data(), nullptr, &handle), 0);
  ASSERT_EQ(a->ops->ActivateFilter(a, handle), 0);
  CursorAdapter* clone = nullptr;
  ASSERT_EQ(a->ops->Clone(a, 0, 0, &clone), 0);
  adapters_.push_back(clone);
  ASSERT_EQ(a->ops->DropFilter(a, handle), 0);
  EXPECT_EQ(Walk(a).size(), 6u);
  EXPECT_EQ(Walk(clone), (std::vector<uint32_t>{5})) << "the clone's code outlives the source's";
}

// An OR of two opaque operands rules out no record, so the set it yields is full and only a
// superset. The callback still decides, and both share modes list 1, 3 and 5. The difference lies
// in whether a set exists and whether the cursor therefore watches the file.
TEST_F(FilterCodeTest, ATreeThatRestrictsNothingGivesTheOnlyUserAFullSet) {
  WriteNumbered("T.DBF", 6);
  host::FilterTreeWriter w;
  std::vector<uint8_t> tree;
  ASSERT_TRUE(w.Finish(w.Binary(TreeOr, w.Opaque(), w.Opaque()), &tree));
  for (uint16_t shareMode : {uint16_t{0}, uint16_t{1}}) {
    CursorAdapter* a = Adapter(shareMode);
    void* handle = nullptr;
    ASSERT_EQ(a->ops->AddFilter(a, 0, 1, 0, tree.data(), Callback(Odd), &handle), 0);
    auto* node = static_cast<FilterNode*>(handle);
    EXPECT_EQ(node->hasBitmap, shareMode ? kSetSuperset : kSetNone);
    ASSERT_EQ(a->ops->ActivateFilter(a, handle), 0);
    EXPECT_EQ(Walk(a), (std::vector<uint32_t>{1, 3, 5}));
    EXPECT_EQ(a->tableCursor->file->watchCount, shareMode ? 1 : 0) << "a cursor with a set tracks changes";
    // Closed within the loop so that the next round can open the table as its only user, and taken
    // off the list so that TearDown does not close it twice.
    a->ops->Close(a);
    adapters_.pop_back();
  }
}

}  // namespace
}  // namespace navtest
