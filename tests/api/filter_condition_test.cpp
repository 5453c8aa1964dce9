// The engine's filter tree of a condition text: which parts become comparisons with constants
// typed and cut or padded to mean what the evaluator means, which stay opaque, and which texts
// get no tree at all (an opaque root among them). Trees are read back into a short text.
#include "filter_condition.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "abi/field_types.h"
#include "abi/filter_tree.h"

namespace {

// Turns condition texts into filter trees over six made-up fields and compares their printed shape
// with the expected one. The fixture fills a context with the field list and two callbacks that
// answer in place of the expression engine, so no engine is started and no table opened. Tree sets
// the comparison mode, builds the block, and has Print walk it from the root through
// FilterTreeReader. A text without a tree yields an empty block, printed as "none".
orval::Field MakeField(uint16_t number, const char* name, uint16_t physical, uint16_t logical, uint16_t width,
                       uint16_t decimals = 0) {
  orval::Field f;
  f.number = number;
  f.name = name;
  f.physicalType = physical;
  f.logicalType = logical;
  f.width = width;
  f.decimals = decimals;
  return f;
}

class ConditionTreeTest : public ::testing::Test {
 protected:
  ConditionTreeTest() {
    fields_ = {MakeField(1, "NAME", PhysCharacter, LogText, 8),     MakeField(2, "AGE", PhysNumeric, LogInt16, 3),
               MakeField(3, "AMOUNT", PhysNumeric, LogFloat, 9, 2), MakeField(4, "DUE", PhysDate, LogDate, 8),
               MakeField(5, "PAID", PhysLogical, LogBoolean, 1),    MakeField(6, "NOTES", PhysMemo, LogBlob, 10)};
    // The context keeps only a pointer, so fields_ must live as long as the context is used and
    // its object must not be replaced.
    context_.fields = &fields_;
    // Answers for texts that begin with UPPER( or ROUND( and refuses the rest. A refusal means
    // that the key's type and length are unknown, which is why the LOWER(NAME) case below gets no
    // tree.
    context_.describe = [](const std::string& text, orval::KeyType* type, uint16_t* length) {
      if (text.rfind("UPPER(", 0) == 0) {
        *type = orval::KeyType::Text;
        *length = 8;
        return true;
      }
      if (text.rfind("ROUND(", 0) == 0) {
        *type = orval::KeyType::Number;
        *length = 8;
        return true;
      }
      return false;
    };
    // Knows a single literal. The day number only has to come back unchanged in the printed
    // constant, as d738900.
    context_.date = [](const std::string& literal, int32_t* day) {
      if (literal != "{01/15/2024}") return false;
      *day = 738900;
      return true;
    };
  }

  // The tree as text: (op l r), field names, constants as type:value, E"text", ? for opaque.
  std::string Tree(const std::string& condition, bool exact = true) {
    // The mode is set anew on each call, so cases with different modes can share one fixture in
    // any order.
    context_.exact = exact;
    const std::vector<uint8_t> block = orval::BuildConditionTree(condition, context_);
    if (block.empty()) return "none";
    const FilterTreeReader reader(block.data(), block.size());
    FilterTreeNode root;
    if (!reader.Root(&root)) return "unreadable";
    return Print(reader, root);
  }

  // Recurses from a node to its children and returns text for whatever it meets. A child, name or
  // literal that cannot be read prints as "bad", so a damaged block shows up as a readable
  // mismatch in the test.
  static std::string Print(const FilterTreeReader& r, const FilterTreeNode& n) {
    auto child = [&](uint16_t offset) {
      FilterTreeNode c;
      return r.Child(offset, &c) ? Print(r, c) : std::string("bad");
    };
    // Indexed by the node's op, so the order of the entries matters. There are 12 of them; a
    // binary op beyond that prints as "a" and its number, as a16 for + and a18 for * in the cases
    // below.
    static const char* const kOps[] = {"", "blank", "!blank", "=", "<>", ">", "<", ">=", "<=", "not", "and", "or"};
    switch (n.kind) {
      case TreeOpaque: return "?";
      case TreeOpaqueValue: return "?v";
      // The bound on op keeps an unexpected value from reading past the end of kOps.
      case TreeUnary: return "(" + std::string(n.op < 12 ? kOps[n.op] : "u") + " " + child(n.word[0]) + ")";
      case TreeValueUnary: return "(neg " + child(n.word[0]) + ")";
      case TreeBinary: {
        const std::string op = n.op < 12 ? kOps[n.op] : "a" + std::to_string(n.op);
        return "(" + op + " " + child(n.word[0]) + " " + child(n.word[1]) + ")";
      }
      case TreeField: {
        const char* name = nullptr;
        return r.Text(n.word[1], &name) ? name + std::string("#") + std::to_string(n.word[0]) : "bad";
      }
      case TreeExpression: {
        const char* text = nullptr;
        return r.Text(n.word[1], &text) ? "E\"" + std::string(text) + "\"" : "bad";
      }
      // word[0] is the constant's type, word[1] its length in bytes and word[2] where its bytes
      // are.
      case TreeConstant: {
        const uint8_t* bytes = nullptr;
        if (!r.Literal(n.word[2], n.word[1], &bytes)) return "bad";
        switch (n.word[0]) {
          // Printed by length and not up to a zero byte, so padding blanks and cut texts are
          // visible in the comparison.
          case LogText: return "'" + std::string(reinterpret_cast<const char*>(bytes), n.word[1]) + "'";
          case LogInt16: {
            int16_t v;
            // Copied out because the literal is a plain byte pointer, which need not be aligned
            // for the number's type.
            std::memcpy(&v, bytes, 2);
            return "i" + std::to_string(v);
          }
          case LogFloat: {
            double v;
            std::memcpy(&v, bytes, 8);
            char text[32];
            // %g drops a needless fraction, so 1E2 prints as f100 and 5 as f5.
            std::snprintf(text, sizeof text, "f%g", v);
            return text;
          }
          case LogDate: {
            int32_t v;
            std::memcpy(&v, bytes, 4);
            return "d" + std::to_string(v);
          }
          case LogBoolean: return bytes[0] ? ".T." : ".F.";
          default: return "c?";
        }
      }
      default: return "bad";
    }
  }

  std::vector<orval::Field> fields_;
  orval::ConditionContext context_;
};

TEST_F(ConditionTreeTest, ComparisonsOfFieldsWithConstants) {
  struct Case {
    const char* condition;
    bool exact;
    const char* tree;
  };
  // NAME is 8 wide, so an exact 'SMITH' gets three blanks, while an inexact one keeps its 5
  // characters. With the field on the right, its 8 characters decide: 'SMITHSONIAN' is cut to
  // 'SMITHSON'. AGE is a 16-bit integer, so neither 3.5 nor 100000, which is above 32767, can be
  // stored as its constant. Inside arithmetic the constants are doubles instead, as in AGE * 2 >
  // 60. A logical field on its own becomes a comparison with .T.
  const Case cases[] = {
      {"NAME = 'SMITH'", true, "(= NAME#1 'SMITH   ')"},         // padded: exact comparisons
      {"NAME = 'SMITH'", false, "(= NAME#1 'SMITH')"},           // over the constant's length
      {"NAME == 'SMITH'", false, "(= NAME#1 'SMITH   ')"},       // == is always exact
      {"'SM' < NAME", false, "(< 'SM      ' NAME#1)"},           // over the field's length
      {"'SMITHSONIAN' < NAME", false, "(< 'SMITHSON' NAME#1)"},  // cut to it
      {"NAME = 'SMITH     '", true, "(= NAME#1 'SMITH   ')"},    // blanks past the field
      {"NAME = 'SMITHSONIAN'", true, "none"},                    // more than the field holds
      {"name <> \"X\"", true, "(<> NAME#1 'X       ')"},
      {"AGE # 30", true, "(<> AGE#2 i30)"},
      {"AGE => -5", true, "(>= AGE#2 i-5)"},
      {"AGE > 3.5", true, "none"},  // a 16-bit integer field and a fraction
      {"AGE > 100000", true, "none"},
      {"AMOUNT =< 1E2", true, "(<= AMOUNT#3 f100)"},
      {"AMOUNT > 'A'", true, "none"},
      {"DUE >= {01/15/2024}", true, "(>= DUE#4 d738900)"},
      {"DUE = {}", true, "none"},  // the blank date is left to the evaluator
      {"PAID", true, "(= PAID#5 .T.)"},
      {"PAID = .F.", true, "(= PAID#5 .F.)"},
      {"NOTES = 'x'", true, "none"},
      {"ISBLANK(DUE)", true, "(blank DUE#4)"},
      {"ISBLANK(NOTES)", true, "none"},
      {"UPPER(NAME) = 'SM'", true, "(= E\"UPPER(NAME)\" 'SM      ')"},
      {"UPPER(NAME) = 'SM'", false, "(= E\"UPPER(NAME)\" 'SM')"},
      {"ROUND(AMOUNT, 0) > 5", true, "(> E\"ROUND(AMOUNT, 0)\" f5)"},
      {"LOWER(NAME) = 'x'", true, "none"},  // no key the expression makes is known
      {"AGE * 2 > 60", true, "(> (a18 AGE#2 f2) f60)"},
      {"-AGE < 0", true, "(< (neg AGE#2) f0)"},
      {"AGE = AMOUNT", true, "(= AGE#2 AMOUNT#3)"},
      {"'MI' $ NAME", true, "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Tree(c.condition, c.exact), c.tree) << c.condition;
}

TEST_F(ConditionTreeTest, LogicFollowsTheCompilersPrecedence) {
  // .AND. binds tighter than .OR., so the first two comparisons are grouped without parentheses.
  EXPECT_EQ(Tree("AGE > 1 .AND. AGE < 9 .OR. PAID"), "(or (and (> AGE#2 i1) (< AGE#2 i9)) (= PAID#5 .T.))");
  // .NOT. takes only PAID here, because it binds tighter than .AND.
  EXPECT_EQ(Tree(".NOT. PAID .AND. AGE = 1"), "(and (not (= PAID#5 .T.)) (= AGE#2 i1))");
  EXPECT_EQ(Tree(".not. (PAID .or. AGE = 1)"), "(not (or (= PAID#5 .T.) (= AGE#2 i1)))");
  // .NOT. in an operand takes everything after it, at the lowest precedence.
  EXPECT_EQ(Tree("PAID = .NOT. PAID .OR. AGE = 1"), "(= PAID#5 ?v)");
  // The product is grouped first, under the sum. 3 is printed as f3 and not i3, because the left
  // side is arithmetic and not the bare AGE field.
  EXPECT_EQ(Tree("AGE + 1 * 2 = 3"), "(= (a16 AGE#2 (a18 f1 f2)) f3)");
  // A part that cannot be expressed becomes an opaque node under .AND., so the comparison beside
  // it is still usable. The same $ test as the whole condition gives no tree.
  EXPECT_EQ(Tree("AGE = 1 .AND. 'X' $ NAME"), "(and (= AGE#2 i1) ?)");
}

TEST_F(ConditionTreeTest, TextsTheTreeLeavesToTheEvaluatorAsAWholeGetNone) {
  // Among these are an alias, a macro, an unknown field, unfinished texts, an unsupported operator
  // and a byte outside ASCII. None may produce a partial tree, not even "AGE > 1; AGE < 2", whose
  // first half could stand alone.
  for (const char* condition :
       {"'MI' $ NAME", "T->AGE > 1", "AGE > 1; AGE < 2", "[SMITH] = NAME", "&MACRO", "NOSUCH = 1", "AGE >", "(AGE > 1",
        "NAME = 'open", "DELETED()", "AGE = 1 .XOR. PAID", "N\xC4ME = 'x'", "~AGE = 1"}) {
    EXPECT_EQ(Tree(condition), "none") << condition;
  }
  // The loop joins 81 comparisons with 80 .AND. operators. Every part is simple, so only the depth
  // of the nesting can be the reason for getting no tree.
  std::string deep = "AGE = 1";
  for (int i = 0; i < 80; ++i) deep += " .AND. AGE = 1";
  EXPECT_EQ(Tree(deep), "none") << "deeper than the tree's readers go";
}

}  // namespace
