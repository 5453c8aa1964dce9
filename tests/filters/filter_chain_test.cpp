// A filter chain for one record: filter code or callbacks, the combined set answering alone or
// narrowing the evaluation, the recording variant and the upkeep after a record change, and the
// combined state of a chain.
#include <gtest/gtest.h>

#include <vector>

#include "expr/filter_eval.h"
#include "program_assembler.h"

namespace filtertest::filter_chain_test {
namespace {

constexpr uint16_t kRecordLength = 3;  // the delete flag and a 2-byte CODE

// Passes records whose CODE is "OK".
std::vector<uint8_t> CodeIsOk() {
  ProgramAssembler a(kRecordLength);
  // CODE starts at byte 1, right after the delete flag, and both of its bytes are compared.
  a.Field(1).Constant("OK").Compare(FilterEqual, 2).Op(FilterReturn);
  return a.Block();
}

// Shared between a test and its callback: the test sets the answer and reads how often the
// callback ran.
struct Calls {
  int count = 0;
  int16_t answer = 1;
};
int16_t Counted(uintptr_t data, const uint8_t*, uint32_t) {
  // The client data carries the address of a Calls, which therefore has to outlive the
  // evaluations.
  auto* c = reinterpret_cast<Calls*>(data);
  ++c->count;
  return c->answer;
}

class ChainTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // The fixture frees whatever set a node still holds, so a test that replaces one must free the
    // old set itself.
    for (FilterNode& n : nodes_) FreeRecordSet(n.bitmap);
    FreeRecordSet(set_);
  }
  // A chain of n active nodes, linked in order.
  FilterNode* Chain(size_t n) {
    // The nodes are all made before they are linked, because growing the vector later would break
    // the next pointers. A second call would drop the sets of the first chain unfreed.
    nodes_.assign(n, FilterNode{});
    for (size_t i = 0; i < n; ++i) {
      nodes_[i].active = 1;
      nodes_[i].next = i + 1 < n ? &nodes_[i + 1] : nullptr;
    }
    return &nodes_[0];
  }
  // The default covers records 1 to 10, and the tests use record 11 as the first one outside.
  RecordSet* Set(const std::vector<uint32_t>& members, uint32_t records = 10) {
    RecordSet* s = nullptr;
    EXPECT_EQ(CreateRecordSet(records, &s), 0);
    for (uint32_t m : members) EXPECT_EQ(SetRecord(s, m), 0);
    return s;
  }
  static bool Has(RecordSet* s, uint32_t n) {
    bool bit = false;
    // A failed lookup counts as not set, so a false result does not prove that the set covers the
    // record.
    return TestRecord(s, n, &bit) == 0 && bit;
  }

  std::vector<FilterNode> nodes_;
  RecordSet* set_ = nullptr;
  // A record image is a blank delete flag and the CODE; the fourth byte is only the string's
  // terminator.
  const uint8_t ok_[4] = " OK";
  const uint8_t no_[4] = " NO";
};

// The code answers 1 for this record and the callback 0, so each result tells which of them ran.
// The callback wins only when both the node and the fifth argument ask for it, or when there is no
// code.
TEST_F(ChainTest, CodeAnswersUnlessTheCallbackIsPreferred) {
  std::vector<uint8_t> code = CodeIsOk();
  Calls calls;
  calls.answer = 0;
  FilterNode* chain = Chain(1);
  chain->compiled = code.data();
  chain->callback = Counted;
  chain->clientData = reinterpret_cast<uintptr_t>(&calls);
  EXPECT_EQ(XBFILTEREVAL(chain, nullptr, 0, 0, 0, ok_, 1), 1);
  EXPECT_EQ(XBFILTEREVAL(chain, nullptr, 0, 0, 1, ok_, 1), 1) << "the filter does not prefer its callback";
  EXPECT_EQ(calls.count, 0);
  chain->preferCallback = 1;
  EXPECT_EQ(XBFILTEREVAL(chain, nullptr, 0, 0, 0, ok_, 1), 1) << "the cursor does not ask for callbacks";
  EXPECT_EQ(XBFILTEREVAL(chain, nullptr, 0, 0, 1, ok_, 1), 0);
  EXPECT_EQ(calls.count, 1);
  chain->compiled = nullptr;
  EXPECT_EQ(XBFILTEREVAL(chain, nullptr, 0, 0, 0, ok_, 1), 0) << "no code: the callback";
  calls.answer = kFilterStop;
  EXPECT_EQ(XBFILTEREVAL(chain, nullptr, 0, 0, 0, ok_, 1), kFilterStop) << "passed on unchanged";
}

TEST_F(ChainTest, AnInactiveFilterPassesEverything) {
  std::vector<uint8_t> code = CodeIsOk();
  FilterNode* chain = Chain(1);
  chain->compiled = code.data();
  chain->active = 0;
  // The code would answer 0 for this record, so 1 shows that it was not consulted.
  EXPECT_EQ(XBFILTEREVAL(chain, nullptr, 0, 0, 0, no_, 1), 1);
}

// The callback passes everything, so a 0 can come only from the set, and the call count shows when
// the set answered alone.
TEST_F(ChainTest, TheCombinedSetAnswersAloneWhenExact) {
  Calls calls;
  FilterNode* chain = Chain(1);
  chain->callback = Counted;
  chain->clientData = reinterpret_cast<uintptr_t>(&calls);
  set_ = Set({2, 4});
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetExact, 0, 0, no_, 2), 1) << "a set bit passes without the filter";
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetExact, 0, 0, no_, 3), 0);
  EXPECT_EQ(calls.count, 0);
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetNone, 0, 0, no_, 2), 1) << "mode 0: evaluated";
  EXPECT_EQ(calls.count, 1);
  // Record 3 is refused without a call. Record 4 has its bit set, but in a superset that only
  // makes it a candidate, so the callback runs and the count reaches 2.
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetSuperset, 0, 0, no_, 3), 0) << "a clear bit excludes in any mode";
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetSuperset, 0, 0, no_, 4), 1) << "a set bit of a superset is confirmed";
  EXPECT_EQ(calls.count, 2);
  // The fourth argument turns the set test off, so record 3 is evaluated although its bit is
  // clear. With record 11 below, the count goes from 2 to 4.
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetExact, 1, 0, no_, 3), 1) << "the set test skipped";
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetExact, 0, 0, no_, 11), 1) << "a record the set does not cover";
  EXPECT_EQ(calls.count, 4);
}

TEST_F(ChainTest, AFailingRecordLeavesTheSetsThatHeldIt) {
  std::vector<uint8_t> code = CodeIsOk();
  FilterNode* chain = Chain(1);
  chain->compiled = code.data();
  chain->bitmap = Set({1, 2});
  chain->hasBitmap = kSetSuperset;
  set_ = Set({1, 2});
  // Record 2 is a candidate in both sets but fails the code. Its bit is cleared in the filter's
  // own set and in the combined one, so the set can refuse it next time.
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetSuperset, 0, 0, no_, 2), 0);
  EXPECT_FALSE(Has(chain->bitmap, 2));
  EXPECT_FALSE(Has(set_, 2));
  EXPECT_EQ(XBFILTEREVAL(chain, set_, kSetSuperset, 0, 0, ok_, 1), 1);
  EXPECT_TRUE(Has(set_, 1));
}

TEST_F(ChainTest, RecordingKeepsEveryFiltersAnswerInItsSet) {
  std::vector<uint8_t> code = CodeIsOk();
  Calls no;
  no.answer = 0;
  FilterNode* chain = Chain(3);
  chain[0].compiled = code.data();
  // The set starts empty and the second one holds record 5, so both bits have to change for the
  // test to pass.
  chain[0].bitmap = Set({});
  chain[0].hasBitmap = kSetExact;
  chain[1].callback = Counted;  // inactive, with a set: recorded, not counted in
  chain[1].clientData = reinterpret_cast<uintptr_t>(&no);
  chain[1].bitmap = Set({5});
  chain[1].hasBitmap = kSetExact;
  chain[1].active = 0;
  chain[2].callback = Counted;  // no set: not evaluated
  chain[2].clientData = reinterpret_cast<uintptr_t>(&no);
  int16_t combined = 0;
  // The return value reports success, and the record's answer comes back through combined. The
  // inactive filter says 0, yet combined stays 1.
  EXPECT_EQ(EvaluateFilterChainRecording(chain, 0, ok_, 5, &combined), 0);
  EXPECT_EQ(combined, 1);
  EXPECT_TRUE(Has(chain[0].bitmap, 5));
  EXPECT_FALSE(Has(chain[1].bitmap, 5));
  // The second and third filters share this counter. One call, together with the bit cleared in
  // the second's set, shows that the third was not run.
  EXPECT_EQ(no.count, 1);
  // The same record with a failing CODE takes its bit out again, so recording works in both
  // directions.
  EXPECT_EQ(EvaluateFilterChainRecording(chain, 0, no_, 5, &combined), 0);
  EXPECT_EQ(combined, 0);
  EXPECT_FALSE(Has(chain[0].bitmap, 5));
}

TEST_F(ChainTest, TheUpkeepFollowsAChangedRecordAndDegradesWhatItCannotKeep) {
  std::vector<uint8_t> code = CodeIsOk();
  Calls undecided;
  undecided.answer = kFilterStop;
  FilterNode* chain = Chain(2);
  chain[0].compiled = code.data();
  chain[0].bitmap = Set({});
  chain[0].hasBitmap = kSetExact;
  set_ = Set({});
  // The state goes by address because the upkeep may lower it, as it does further down.
  uint16_t state = kSetExact;
  UpdateFilterSetsForRecord(chain, 0, &set_, &state, ok_, 7);
  EXPECT_TRUE(Has(set_, 7));
  EXPECT_TRUE(Has(chain[0].bitmap, 7));
  EXPECT_EQ(state, kSetExact);
  // A record appended after the set's last is taken in too.
  UpdateFilterSetsForRecord(chain, 0, &set_, &state, ok_, 11);
  // The set was made for 10 records, so finding 11 in it shows that its range has grown.
  EXPECT_TRUE(Has(set_, 11));
  UpdateFilterSetsForRecord(chain, 0, &set_, &state, no_, 7);
  EXPECT_FALSE(Has(set_, 7));
  // A filter whose answer cannot be kept loses its set; the combined set becomes a superset.
  chain[1].callback = Counted;
  chain[1].clientData = reinterpret_cast<uintptr_t>(&undecided);
  chain[1].bitmap = Set({});
  chain[1].hasBitmap = kSetExact;
  // The first filter passes the record and the second gives kFilterStop. Record 3 stays in the
  // combined set because dropping it could lose a match, and an exact set could no longer be
  // promised.
  UpdateFilterSetsForRecord(chain, 0, &set_, &state, ok_, 3);
  EXPECT_EQ(chain[1].bitmap, nullptr);
  EXPECT_EQ(chain[1].hasBitmap, kSetNone);
  EXPECT_EQ(state, kSetSuperset);
  EXPECT_TRUE(Has(set_, 3)) << "kept as a candidate";
  RecordSet* none = nullptr;
  uint16_t noState = kSetNone;
  // Without a combined set the pointer stays null, but the first filter's own set still follows
  // the record, which now fails.
  UpdateFilterSetsForRecord(chain, 0, &none, &noState, no_, 3);
  EXPECT_EQ(none, nullptr);
  EXPECT_FALSE(Has(chain[0].bitmap, 3)) << "the filters' sets are kept without a combined one";
}

TEST_F(ChainTest, TheCombinedStateStopsAtTheFirstActiveFilterWithoutASet) {
  FilterNode* chain = Chain(3);
  chain[0].bitmap = Set({});
  chain[0].hasBitmap = kSetExact;
  chain[1].bitmap = Set({});
  chain[1].hasBitmap = kSetExact;
  EXPECT_EQ(CombinedSetState(chain), kSetSuperset) << "the third has none";
  // An inactive filter does not count, so the two exact sets before it describe the whole chain.
  chain[2].active = 0;
  EXPECT_EQ(CombinedSetState(chain), kSetExact);
  // One superset among the leading sets is enough to make the combination a superset.
  chain[1].hasBitmap = kSetSuperset;
  EXPECT_EQ(CombinedSetState(chain), kSetSuperset);
  chain[0].active = 0;
  chain[1].active = 0;
  EXPECT_EQ(CombinedSetState(chain), kSetNone);
  // The combined set is the intersection of the leading sets.
  chain[0].active = chain[1].active = 1;
  // The empty sets are freed before their pointers are overwritten, since TearDown sees only the
  // new ones.
  FreeRecordSet(chain[0].bitmap);
  FreeRecordSet(chain[1].bitmap);
  chain[0].bitmap = Set({1, 2, 3});
  chain[1].bitmap = Set({2, 3, 4});
  // Record 9 is in neither filter's set, so its absence afterwards shows that the old contents are
  // replaced and not added to. The intersection of 1, 2, 3 and 2, 3, 4 leaves 2 and 3.
  set_ = Set({9});
  EXPECT_TRUE(IntersectFilterSets(chain, set_, 10));
  EXPECT_TRUE(Has(set_, 2) && Has(set_, 3));
  EXPECT_FALSE(Has(set_, 1) || Has(set_, 4) || Has(set_, 9));
  // The bitmap pointer stays in place, so it is hasBitmap that decides. With the first active
  // filter out there is no leading set to intersect.
  chain[0].hasBitmap = kSetNone;
  EXPECT_FALSE(IntersectFilterSets(chain, set_, 10));
}

}  // namespace
}  // namespace filtertest::filter_chain_test
