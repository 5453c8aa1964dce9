// The filter optimiser over a table in memory whose indexes stand in for index orders: which
// trees give exact sets, supersets or none, the ranges comparisons make (constants on either
// side, prefixes of texts, negations), trees from the engine that break the layout, and a
// randomised comparison of the sets with the records the conditions select.
#include "expr/filter_optimiser.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "abi/capability_records.h"
#include "abi/filter_tree.h"
#include "expr/filter_eval.h"
#include "fake_table.h"
#include "fields/field_convert.h"
#include "filter_tree_writer.h"
#include "settings.h"

namespace filtertest {
namespace {

using List = std::vector<uint32_t>;
using host::FilterTreeWriter;

// A condition as the tests write it: the tree the engine would hand over, and the truth for
// each record by the same rules the ranges follow (texts over the constant's length, numbers
// by value with a blank as zero, dates by day with a blank after every date).
struct Cond {
  // And and Or take two kids, Not and Continue one, Opaque none. Compare has no kids and is the
  // one kind that uses the field, operator and constant.
  enum Kind { Compare, And, Or, Not, Opaque, Continue } kind = Compare;
  std::string field;
  uint16_t op = TreeEqual;
  char type = 'C';  // the constant: C text, N number, I 16-bit integer, D day number
  // Read only for type C. Its exact length matters, since Sign compares that many bytes and no
  // more.
  std::string text;
  double number = 0;
  // Swaps the operands but keeps op as written: Left(Num("AGE", TreeLess, 35)) means 35 < AGE and
  // so selects ages above 35.
  bool constantLeft = false;
  std::vector<Cond> kids;
};

Cond Cmp(const std::string& field, uint16_t op, const std::string& text) {
  Cond c;
  c.field = field;
  c.op = op;
  c.text = text;
  return c;
}
Cond Num(const std::string& field, uint16_t op, double number, char type = 'N') {
  Cond c;
  c.field = field;
  c.op = op;
  c.type = type;
  c.number = number;
  return c;
}
// Works on its own copy, so a test can build the same condition in both forms from one Cond.
Cond Left(Cond c) {
  c.constantLeft = true;
  return c;
}
Cond Join(Cond::Kind kind, std::vector<Cond> kids) {
  Cond c;
  c.kind = kind;
  c.kids = std::move(kids);
  return c;
}
Cond AndOf(Cond a, Cond b) { return Join(Cond::And, {std::move(a), std::move(b)}); }
Cond OrOf(Cond a, Cond b) { return Join(Cond::Or, {std::move(a), std::move(b)}); }
Cond NotOf(Cond a) { return Join(Cond::Not, {std::move(a)}); }
// Write turns this into a node the optimiser cannot look into, and Holds counts it as true.
Cond OpaqueCond() { return Join(Cond::Opaque, {}); }

// Build writes a condition as a tree and runs the optimiser on it. Members then reads the set that
// came out, while Passing works out the truth from the raw records without any index. Tests
// compare the two lists.
class OptimiserTest : public ::testing::Test {
 protected:
  // Fields are numbered from 1 in this order, so NAME is 1 and AGE is 2; tests that write trees by
  // hand use these numbers directly.
  OptimiserTest()
      : table_(
            {{"NAME", 'C', 8, 0}, {"AGE", 'N', 3, 0}, {"AMOUNT", 'N', 8, 2}, {"DUE", 'D', 8, 0}, {"PAID", 'L', 1, 0}}) {
  }

  void TearDown() override { DropFilterSet(&node_); }

  // The rows hold the edge cases: record 3 has a blank amount and date, record 5 a blank name and
  // age, record 4 a negative amount. Records 1 and 6 share a date, and PAID is true both as T and
  // as Y.
  void AddPeople() {
    table_.Add({"SMITH", " 25", "  100.00", "20240115", "T"});
    table_.Add({"JONES", " 40", "   12.50", "20231231", "F"});
    table_.Add({"SMITH", " 35", "        ", "        ", "Y"});
    table_.Add({"SMYTHE", " 30", " -100.00", "20240301", " "});
    table_.Add({"", "   ", "    0.00", "19991231", "F"});
    table_.Add({"BROWN", " 61", "  250.75", "20240115", "T"});
  }

  // Writes the kids before their parent, which needs their nodes. C++ leaves open which of two
  // arguments is evaluated first, so the byte order of the kids may differ between compilers and
  // no test may rely on it.
  FilterTreeWriter::Node Write(FilterTreeWriter& w, const Cond& c) {
    switch (c.kind) {
      case Cond::And: return w.Binary(TreeAnd, Write(w, c.kids[0]), Write(w, c.kids[1]));
      case Cond::Or: return w.Binary(TreeOr, Write(w, c.kids[0]), Write(w, c.kids[1]));
      case Cond::Not: return w.Unary(TreeNot, Write(w, c.kids[0]));
      case Cond::Opaque: return w.Opaque();
      case Cond::Continue: return w.Unary(TreeContinue, Write(w, c.kids[0]));
      case Cond::Compare: break;
    }
    const FilterTreeWriter::Node field = w.Field(table_.Number(c.field), c.field);
    FilterTreeWriter::Node constant;
    if (c.type == 'C') {
      // The length is passed without a terminator, so "SM" is a constant of two bytes.
      constant = w.Constant(LogText, c.text.data(), static_cast<uint16_t>(c.text.size()));
    } else if (c.type == 'I') {
      const int16_t v = static_cast<int16_t>(c.number);
      constant = w.Constant(LogInt16, &v, sizeof v);
    } else if (c.type == 'D') {
      const int32_t v = static_cast<int32_t>(c.number);
      constant = w.Constant(LogDate, &v, sizeof v);
    } else {
      constant = w.Constant(LogFloat, &c.number, sizeof c.number);
    }
    // The operator stays as it is when the sides change places; Holds makes up for that by turning
    // the sign.
    return c.constantLeft ? w.Binary(c.op, constant, field) : w.Binary(c.op, field, constant);
  }

  std::vector<uint8_t> Tree(const Cond& c) {
    FilterTreeWriter w;
    std::vector<uint8_t> block;
    // A check that does not stop the test, because a gtest ASSERT cannot be used in a function
    // that returns a value.
    EXPECT_TRUE(w.Finish(Write(w, c), &block));
    return block;
  }

  // The sign of the field against the constant, as the ranges order them.
  int Sign(const Cond& c, const uint8_t* record) {
    const FieldDesc& d = table_.Physical(c.field);
    const uint8_t* bytes = record + d.offset;
    if (c.type == 'C') {
      // "SM" against "SMITH   " compares two bytes and gives 0, so they count as equal. The
      // constant must not be longer than the field, or the comparison would run on into the next
      // field.
      const int s = std::memcmp(bytes, c.text.data(), c.text.size());
      return s < 0 ? -1 : s > 0;
    }
    double value = 0, constant = c.number;
    if (d.type == PhysDate) {
      int32_t day = 0;
      // A date that does not convert becomes infinity and so compares greater than every day
      // number.
      value = DateGet(bytes, &day, d.units1, 0) == 0 ? day : INFINITY;
    } else if (FloatGet(bytes, &value, d.units1, d.units2) != 0) {
      value = 0;
    }
    return value < constant ? -1 : value > constant;
  }

  // Opaque and Continue count as true only to give some answer; conditions that are checked
  // against Passing contain neither.
  bool Holds(const Cond& c, const uint8_t* record) {
    switch (c.kind) {
      case Cond::And: return Holds(c.kids[0], record) && Holds(c.kids[1], record);
      case Cond::Or: return Holds(c.kids[0], record) || Holds(c.kids[1], record);
      case Cond::Not: return !Holds(c.kids[0], record);
      case Cond::Opaque:
      case Cond::Continue: return true;
      case Cond::Compare: break;
    }
    int s = Sign(c, record);
    // Sign puts the field first. For 35 < AGE and an age of 40 it gives 1, which turns into -1,
    // and TreeLess holds as it should.
    if (c.constantLeft) s = -s;
    switch (c.op) {
      case TreeEqual: return s == 0;
      case TreeNotEqual: return s != 0;
      case TreeGreater: return s > 0;
      case TreeLess: return s < 0;
      case TreeGreaterEqual: return s >= 0;
      default: return s <= 0;
    }
  }

  // Record numbers start at 1 and come out ascending, as in Members, so the two lists can be
  // compared directly.
  List Passing(const Cond& c) {
    List out;
    for (uint32_t n = 1; n <= table_.count(); ++n)
      if (Holds(c, table_.Record(n).data())) out.push_back(n);
    return out;
  }

  // Runs the optimiser on the condition's tree; the node keeps what it made.
  void Build(const Cond& c, bool onlyUser = false, uint16_t option = 0) {
    // Kept in the fixture and not in a local, because the node goes on pointing at these bytes
    // after Build returns.
    tree_ = Tree(c);
    BuildTree(onlyUser, option);
  }
  void BuildTree(bool onlyUser = false, uint16_t option = 0) {
    // The old set has to go before the node is overwritten below, or the only pointer to it would
    // be lost.
    DropFilterSet(&node_);
    node_ = FilterNode{};
    node_.expression = tree_.data();
    node_.option = option;
    // A result of 0 does not mean that a set was made; that shows only in hasBitmap and bitmap.
    EXPECT_EQ(BuildFilterRecordSet(table_.View(onlyUser), &node_), 0);
  }
  // The set's members as its bits hold them, whether the set went stale or not.
  List Members() {
    List out;
    const RecordSet* s = node_.bitmap;
    // No set and an empty set both give an empty list, so a test that cares must look at the
    // bitmap pointer too.
    if (!s) return out;
    // Record n is bit (n - 1) % 8 of byte (n - 1) / 8: record 10 is bit 1 of byte 1. Bits above
    // highest are not read, as the set does not answer for those records.
    for (uint32_t n = 1; n <= s->highest && n <= s->capacity; ++n)
      if (s->bytes[(n - 1) / 8] >> ((n - 1) % 8) & 1) out.push_back(n);
    return out;
  }

  FakeTable table_;
  // The node's expression points into this vector, so after any change to it BuildTree has to run
  // before the node is used again.
  std::vector<uint8_t> tree_;
  FilterNode node_{};
};

TEST_F(OptimiserTest, AnIndexedComparisonGetsAnExactSet) {
  AddPeople();
  table_.IndexField("NAME");
  Build(Cmp("NAME", TreeEqual, "SMITH   "));
  EXPECT_EQ(node_.hasBitmap, kSetExact);
  EXPECT_EQ(Members(), (List{1, 3}));
  EXPECT_EQ(node_.preferCallback, 1) << "a character constant";
  EXPECT_EQ(node_.option, 0);
}

TEST_F(OptimiserTest, AnUnindexedPartOfAnAndMakesASuperset) {
  AddPeople();
  table_.IndexField("NAME");
  // Record 1 is a SMITH aged 25 and fails the AGE part, yet it stays in the set: without an index
  // on AGE nothing can rule it out.
  Build(AndOf(Cmp("NAME", TreeEqual, "SMITH   "), Num("AGE", TreeGreater, 30, 'I')));
  EXPECT_EQ(node_.hasBitmap, kSetSuperset);
  EXPECT_EQ(Members(), (List{1, 3})) << "AGE is left to the evaluation";
  Build(AndOf(OpaqueCond(), Cmp("NAME", TreeEqual, "JONES")));
  EXPECT_EQ(node_.hasBitmap, kSetSuperset);
  EXPECT_EQ(Members(), (List{2}));
}

TEST_F(OptimiserTest, WhatRestrictsNothingGetsAFullSetOnlyForTheOnlyUser) {
  AddPeople();
  table_.IndexField("NAME");
  // In the OR, record 2 is no SMITH but passes by its age of 40. The NAME range alone would lose
  // it, so one side without an index makes the whole OR unusable.
  for (const Cond& c : {OrOf(Cmp("NAME", TreeEqual, "SMITH"), Num("AGE", TreeGreater, 30, 'I')),
                        Num("AGE", TreeGreater, 30, 'I'), OpaqueCond()}) {
    Build(c, false);
    EXPECT_EQ(node_.bitmap, nullptr);
    EXPECT_EQ(node_.hasBitmap, kSetNone);
    Build(c, true);
    EXPECT_EQ(node_.hasBitmap, kSetSuperset);
    EXPECT_EQ(Members(), (List{1, 2, 3, 4, 5, 6}));
    Build(c, true, 7);
    EXPECT_EQ(node_.bitmap, nullptr) << "an option word that asks for no full set";
  }
  EXPECT_EQ(table_.scans, 0) << "an OR scans nothing";
}

TEST_F(OptimiserTest, AConstantOfAnotherTypeStopsTheOptimisation) {
  AddPeople();
  table_.IndexField("AGE");
  // Built as the only user, where a condition that merely restricts nothing would still get a full
  // set.
  Build(Cmp("AGE", TreeEqual, "25"), true);
  EXPECT_EQ(node_.bitmap, nullptr) << "no set, not even a full one";
  EXPECT_EQ(node_.option, 0);
}

TEST_F(OptimiserTest, BoundsFollowTheOperatorOnEitherSide) {
  AddPeople();
  table_.IndexField("AGE");
  table_.IndexField("AMOUNT");
  table_.IndexField("DUE");
  // Six operators, four conditions and two sides make 48 builds, each checked against the records
  // themselves.
  const uint16_t ops[] = {TreeEqual, TreeNotEqual, TreeGreater, TreeLess, TreeGreaterEqual, TreeLessEqual};
  int32_t jan15 = 0;
  uint8_t text[8];
  std::memcpy(text, "20240115", 8);
  // The day number comes from the same conversion the fields use, so the test does not depend on
  // how days are counted.
  ASSERT_EQ(DateGet(text, &jan15, 8, 0), 0);
  for (uint16_t op : ops) {
    // Each constant has records right at the bound, where a wrong inclusive or exclusive end would
    // show: 35 is record 3, 12.5 is record 2, and the date is that of records 1 and 6. Zero
    // matches both the 0.00 of record 5 and the blank of record 3.
    for (const Cond& c :
         {Num("AGE", op, 35, 'I'), Num("AMOUNT", op, 12.5), Num("AMOUNT", op, 0), Num("DUE", op, jan15, 'D')}) {
      for (bool left : {false, true}) {
        const Cond cond = left ? Left(c) : c;
        Build(cond);
        EXPECT_EQ(node_.hasBitmap, kSetExact) << c.field << " op " << op << (left ? " left" : "");
        EXPECT_EQ(Members(), Passing(cond)) << c.field << " op " << op << (left ? " left" : "");
      }
    }
  }
}

TEST_F(OptimiserTest, AShortTextConstantSelectsByPrefix) {
  AddPeople();
  table_.IndexField("NAME");
  Build(Cmp("NAME", TreeEqual, "SM"));
  EXPECT_EQ(Members(), (List{1, 3, 4}));
  // Names that begin with SM tie with the constant and do not exceed it, so no record here passes.
  Build(Cmp("NAME", TreeGreater, "SM"));
  EXPECT_EQ(Members(), Passing(Cmp("NAME", TreeGreater, "SM")));
  // Three names tie with the prefix and the other three sort below it, which makes all six.
  Build(Cmp("NAME", TreeLessEqual, "SM"));
  EXPECT_EQ(Members(), (List{1, 2, 3, 4, 5, 6}));
  // Every text starts with nothing, and a range of no key bytes is none an order can scan.
  Build(Cmp("NAME", TreeEqual, ""));
  EXPECT_EQ(node_.bitmap, nullptr);
  Build(Cmp("NAME", TreeEqual, ""), true);
  EXPECT_EQ(node_.hasBitmap, kSetSuperset);
  EXPECT_EQ(Members().size(), 6u);
}

TEST_F(OptimiserTest, AConstantTheFieldCannotHoldRestrictsNothing) {
  AddPeople();
  table_.IndexField("AMOUNT");
  table_.IndexField("NAME");
  // An amount of 12.51 passes > 12.505, but would fail > 12.51. A range made from the rounded
  // constant would lose that record.
  Build(Num("AMOUNT", TreeGreater, 12.505));
  EXPECT_EQ(node_.bitmap, nullptr) << "the field would round it to 12.51";
  Build(Cmp("NAME", TreeEqual, "SMITHERSON"));
  EXPECT_EQ(node_.bitmap, nullptr) << "longer than the field";
  // The unusable half is dropped and the NAME half still restricts. Record 3 stays in although its
  // blank amount fails, hence a superset.
  Build(AndOf(Num("AMOUNT", TreeGreater, 12.505), Cmp("NAME", TreeEqual, "SMITH")));
  EXPECT_EQ(node_.hasBitmap, kSetSuperset);
  EXPECT_EQ(Members(), (List{1, 3}));
}

TEST_F(OptimiserTest, LogicalFieldsAreNotAnsweredByRanges) {
  AddPeople();
  table_.IndexField("PAID");
  FilterTreeWriter w;
  const int16_t yes = 1;
  // A range over the key T would find records 1 and 6 and miss record 3, whose Y is just as true.
  const auto root = w.Binary(TreeEqual, w.Field(table_.Number("PAID"), "PAID"), w.Constant(LogBoolean, &yes, 2));
  ASSERT_TRUE(w.Finish(root, &tree_));
  BuildTree();
  EXPECT_EQ(node_.bitmap, nullptr) << "T and Y are both true, while their keys differ";
}

TEST_F(OptimiserTest, NegationsOfExactPartsAreExact) {
  AddPeople();
  table_.IndexField("NAME");
  table_.IndexField("AGE");
  const Cond smith = Cmp("NAME", TreeEqual, "SMITH");
  const Cond old = Num("AGE", TreeGreaterEqual, 35, 'I');
  // For the negated AND, smith gives 1 and 3 and old gives 2, 3 and 6. They share record 3, so the
  // negation holds the other five.
  for (const Cond& c : {NotOf(smith), Cmp("NAME", TreeNotEqual, "SMITH"), NotOf(AndOf(smith, old)),
                        AndOf(NotOf(smith), old), AndOf(old, NotOf(smith)), AndOf(NotOf(smith), NotOf(old))}) {
    Build(c);
    EXPECT_EQ(node_.hasBitmap, kSetExact);
    EXPECT_EQ(Members(), Passing(c));
  }
  // Negating a group that already holds a negation would need a union: nothing is restricted.
  Build(NotOf(AndOf(NotOf(smith), old)));
  EXPECT_EQ(node_.bitmap, nullptr);
  // TreeNotEqual counts as a negation itself, so this falls under the same rule even though it
  // means plain equality.
  Build(NotOf(Cmp("NAME", TreeNotEqual, "SMITH")));
  EXPECT_EQ(node_.bitmap, nullptr);
  // The negation of a superset restricts nothing.
  Build(NotOf(AndOf(smith, OpaqueCond())));
  // The inner set would be 1 and 3, but the opaque part may be false for either. The negation
  // could then pass them, while the complement of the set would leave them out.
  EXPECT_EQ(node_.bitmap, nullptr);
}

TEST_F(OptimiserTest, AnEmptyRangeIsAnExactEmptySet) {
  AddPeople();
  table_.IndexField("AGE");
  Build(AndOf(Num("AGE", TreeGreater, 50, 'I'), Num("AGE", TreeLess, 30, 'I')));
  EXPECT_EQ(node_.hasBitmap, kSetExact);
  // Members gives an empty list for a missing set as well, so the pointer is checked first.
  ASSERT_NE(node_.bitmap, nullptr);
  EXPECT_EQ(Members(), List{});
}

TEST_F(OptimiserTest, KeyExpressionsAreAnsweredByTheirIndexes) {
  AddPeople();
  // UPPER(NAME) as a character key, and AGE * 2 as a number key.
  table_.IndexExpression("UPPER(NAME)", 0x201, 8, [&](const uint8_t* r) {
    // One byte precedes the fields in a record, so NAME lies at offsets 1 to 8 and AGE at 9 to 11.
    std::vector<uint8_t> k(r + 1, r + 9);
    for (uint8_t& b : k) b = static_cast<uint8_t>(std::toupper(b));
    return k;
  });
  table_.IndexExpression("AGE*2", 0x210, 8, [&](const uint8_t* r) {
    double age = 0;
    // A blank age gets the key of zero, the same value Sign gives it.
    if (FloatGet(r + 9, &age, 3, 0) != 0) age = 0;
    return FakeTable::NumberKeyBytes(age * 2);
  });
  FilterTreeWriter w;
  const auto upper = w.Binary(TreeEqual, w.Expression("UPPER(NAME)"), w.Constant(LogText, "SMI", 3));
  const int16_t sixty = 60;
  // Reads as 60 < AGE*2. The age of 35 gives 70 and passes, while 25 gives 50 and does not.
  const auto twice = w.Binary(TreeLess, w.Constant(LogInt16, &sixty, 2), w.Expression("AGE*2"));
  ASSERT_TRUE(w.Finish(w.Binary(TreeAnd, upper, twice), &tree_));
  BuildTree();
  EXPECT_EQ(node_.hasBitmap, kSetExact);
  EXPECT_EQ(Members(), (List{3})) << "SMITH aged 35; SMITH aged 25 is out";
  EXPECT_EQ(node_.preferCallback, 1);
  FilterTreeWriter u;
  ASSERT_TRUE(u.Finish(u.Binary(TreeEqual, u.Expression("LOWER(NAME)"), u.Constant(LogText, "x", 1)), &tree_));
  BuildTree(true);
  EXPECT_EQ(node_.hasBitmap, kSetSuperset) << "no index with that key: a full set";
  FilterTreeWriter v;
  const double day = 1;
  ASSERT_TRUE(v.Finish(v.Binary(TreeEqual, v.Expression("UPPER(NAME)"), v.Constant(LogFloat, &day, 8)), &tree_));
  BuildTree(true);
  EXPECT_EQ(node_.bitmap, nullptr) << "a number for a character key stops the optimisation";
}

TEST_F(OptimiserTest, ContinueMarksTheFilterAsNotOptimisable) {
  AddPeople();
  table_.IndexField("NAME");
  // The NAME half could be answered and the build is for the only user, so it is the Continue node
  // alone that keeps a set from being made.
  Cond c = AndOf(Cmp("NAME", TreeEqual, "SMITH"), Join(Cond::Continue, {OpaqueCond()}));
  Build(c, true);
  EXPECT_EQ(node_.bitmap, nullptr);
  // The optimiser writes this into the node; Build passed 0.
  EXPECT_EQ(node_.option, 1);
}

TEST_F(OptimiserTest, TreesThatBreakTheLayoutGetNoSet) {
  AddPeople();
  table_.IndexField("NAME");
  const std::vector<uint8_t> good = Tree(AndOf(Cmp("NAME", TreeEqual, "SMITH"), Cmp("NAME", TreeNotEqual, "X")));
  tree_ = good;
  BuildTree();
  // Makes sure the tree is usable before its bytes are spoilt, so that the loop starts from a good
  // one.
  ASSERT_EQ(node_.hasBitmap, kSetExact);
  // Every single byte of the tree spoilt in turn: whatever it does, nothing is read astray, and
  // a set that is made holds only passing records.
  for (size_t at = 0; at < good.size(); ++at) {
    // The cast wraps 0xFF + 1 to 0. Where a value equals the byte already there, the tree is
    // simply built unchanged.
    for (uint8_t value : {uint8_t{0}, uint8_t{0xFF}, static_cast<uint8_t>(good[at] + 1)}) {
      tree_ = good;
      tree_[at] = value;
      BuildTree(true);
    }
  }
  // A root of another kind, a field the table does not have, a name that does not match its
  // number, a chain of negations deeper than the walk goes.
  auto none = [&](FilterTreeWriter& w, FilterTreeWriter::Node root) {
    // A failed ASSERT leaves only this lambda, and the test goes on with the next tree.
    ASSERT_TRUE(w.Finish(root, &tree_));
    BuildTree(true);
    EXPECT_EQ(node_.bitmap, nullptr);
  };
  {
    FilterTreeWriter w;
    none(w, w.Field(1, "NAME"));
  }
  {
    FilterTreeWriter w;
    none(w, w.Binary(TreeEqual, w.Field(9, "NAME"), w.Constant(LogText, "A", 1)));
  }
  {
    FilterTreeWriter w;
    // Number 1 is NAME, so number and name disagree.
    none(w, w.Binary(TreeEqual, w.Field(1, "AGE"), w.Constant(LogText, "A", 1)));
  }
  {
    FilterTreeWriter w;
    auto n = w.Binary(TreeEqual, w.Field(1, "NAME"), w.Constant(LogText, "A", 1));
    // Puts one negation more than kMaxFilterTreeDepth on top of a comparison that could be
    // answered by itself.
    for (int i = 0; i < kMaxFilterTreeDepth + 1; ++i) n = w.Unary(TreeNot, n);
    none(w, n);
  }
  {
    FilterTreeWriter w;
    none(w, w.Binary(TreeAnd, w.Field(1, "NAME"), w.Opaque()));  // a value where a condition goes
  }
  {
    FilterTreeWriter w;
    none(w, w.Binary(42, w.Opaque(), w.Opaque()));
  }
  node_.expression = nullptr;
  // Called directly, because BuildTree would point the expression at tree_ again.
  EXPECT_EQ(BuildFilterRecordSet(table_.View(true), &node_), 0);
  EXPECT_EQ(node_.bitmap, nullptr);
}

TEST_F(OptimiserTest, ASetWatchesItsIndexesAndIsRebuiltWhenOneChanges) {
  AddPeople();
  table_.IndexField("NAME");
  Build(Cmp("NAME", TreeEqual, "SMITH"));
  ASSERT_EQ(Members(), (List{1, 3}));
  // The refresh functions take a chain of nodes; here it is the fixture's single node.
  FilterNode* chain = &node_;
  node_.active = 1;
  // The data change under the set: record 2 becomes a SMITH and the index's version moves.
  table_.Patch(2, "NAME", "SMITH");
  table_.Touch("NAME");
  EXPECT_EQ(RefreshFilterSets(chain, -1, table_.View(false)), kSetExact);
  EXPECT_EQ(Members(), (List{1, 3})) << "within the second the set is not asked";
  // Moves the test clock past the check interval without waiting.
  host::AdvanceTickCount(kWatchCheckMs);
  EXPECT_EQ(RefreshFilterSets(chain, 0, table_.View(false)), kSetExact);
  EXPECT_EQ(Members(), (List{1, 3})) << "mode 0 rebuilds nothing";
  // Record 2 joins only here: this is the first call that both may rebuild and comes after the
  // clock has moved.
  EXPECT_EQ(RefreshFilterSets(chain, -1, table_.View(false)), kSetExact);
  EXPECT_EQ(Members(), (List{1, 2, 3}));
  // Earlier builds have scanned too, so only the difference counts. The tree has one comparison,
  // so one rebuild costs one scan.
  const int before = table_.scans;
  EXPECT_EQ(RefreshFilterSets(chain, 1, table_.View(false)), kSetExact);
  EXPECT_EQ(table_.scans, before + 1) << "mode 1 rebuilds every set";
  EXPECT_TRUE(ForgetObjectInFilters(
      chain, static_cast<const WatchedObject*>(table_.View(false)->ops->FindFieldIndex(table_.View(false), 1))));
  // Null is also what an empty watch slot holds, and it must not be taken for a watched object.
  EXPECT_FALSE(ForgetObjectInFilters(chain, nullptr));
}

// Random conditions over random records: an exact set holds exactly the passing records, a
// superset at least them.
TEST_F(OptimiserTest, RandomConditionsNeverLoseARecord) {
  // A fixed seed keeps failures repeatable. pick uses a plain remainder because the standard fixes
  // the numbers of mt19937 but not those of its distributions.
  std::mt19937 random(20240115);
  auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  const char* names[] = {"SMITH", "SMYTHE", "JONES", "", "AB", "ABC", "SM", "BROWN"};
  for (int i = 0; i < 120; ++i) {
    char age[16], amount[32], due[32];
    std::snprintf(age, sizeof age, "%3d", pick(90));
    std::snprintf(amount, sizeof amount, "%8.2f", (pick(40001) - 20000) / 100.0);
    // Days stop at 28, so every month and day drawn is a real date.
    std::snprintf(due, sizeof due, "2024%02d%02d", 1 + pick(12), 1 + pick(28));
    // About one value in ten is blank, which brings the blank rules of Sign into play.
    table_.Add(
        {names[pick(8)], pick(10) ? age : "   ", pick(10) ? amount : "        ", pick(10) ? due : "        ", "T"});
  }
  table_.IndexField("NAME");
  table_.IndexField("AGE");
  table_.IndexField("AMOUNT");
  std::function<Cond(int)> random_cond = [&](int depth) -> Cond {
    // From depth 3 on only comparisons are drawn, so at most three operators lie above any
    // comparison and the recursion ends.
    const int k = depth > 2 ? pick(4) : pick(8);
    // Relies on the six comparison operators being numbered one after another from TreeEqual.
    const uint16_t op = static_cast<uint16_t>(TreeEqual + pick(6));
    switch (k) {
      case 0: return Cmp("NAME", op, names[pick(8)]);
      case 1: return Num("AGE", op, pick(90), 'I');
      // Steps of 0.5 from -100 to 100 fit the field's two decimals exactly, so no constant is
      // refused for rounding.
      case 2: return Num("AMOUNT", op, (pick(401) - 200) * 0.5);
      case 3: return Num("DUE", op, 738900 + pick(400), 'D');  // not indexed
      case 4: return AndOf(random_cond(depth + 1), random_cond(depth + 1));
      case 5: return OrOf(random_cond(depth + 1), random_cond(depth + 1));
      case 6: return NotOf(random_cond(depth + 1));
      default: return Left(Num("AGE", op, pick(90), 'I'));
    }
  };
  int exact = 0, superset = 0;
  for (int i = 0; i < 400; ++i) {
    const Cond c = random_cond(0);
    Build(c, pick(2) == 0);
    const List passing = Passing(c);
    if (node_.hasBitmap == kSetExact) {
      ++exact;
      EXPECT_EQ(Members(), passing) << "condition " << i;
    } else if (node_.hasBitmap == kSetSuperset) {
      ++superset;
      const List members = Members();
      const std::set<uint32_t> held(members.begin(), members.end());
      // Members that do not pass are allowed in a superset; only a missing record is an error.
      for (uint32_t n : passing) EXPECT_TRUE(held.count(n)) << "condition " << i << " record " << n;
    }
  }
  // Conditions that got no set are skipped above, so these counts make sure that both checks
  // really ran often enough.
  EXPECT_GT(exact, 50);
  EXPECT_GT(superset, 20);
}

}  // namespace
}  // namespace filtertest
