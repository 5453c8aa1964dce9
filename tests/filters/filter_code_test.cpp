// The interpreter of the engine's filter code: what each opcode does, the jumps that skip half a
// condition, and programs that break the rules (out of the record, out of the block, past the
// stack, backwards, unknown opcodes), which end undecided instead of reading astray.
#include "expr/filter_code.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/binding.h"
#include "program_assembler.h"

namespace filtertest {
namespace {

// A record of 11 bytes: the delete flag, NAME (6 bytes at 1), CODE (4 bytes at 7).
constexpr uint16_t kRecordLength = 11;
constexpr uint16_t kName = 1, kNameLength = 6, kCode = 7, kCodeLength = 4;
// NAME is "SMITH" with one trailing blank and CODE is "0042"; the first blank is the delete flag.
const uint8_t kSmith[] = " SMITH 0042";
// Seven blanks cover the delete flag and the whole of NAME.
const uint8_t kBlankName[] = "       0007";

int16_t Answer(const ProgramAssembler& a, const uint8_t* record = kSmith) {
  // The block is held in a local so that it stays alive while the interpreter reads its code and
  // constants.
  std::vector<uint8_t> block = a.Block();
  return XBFILTEREVALEXPR(block.data(), record, 1);
}

// NAME compared with a constant, the answer returned.
ProgramAssembler NameIs(uint16_t op, const std::string& constant) {
  ProgramAssembler a(kRecordLength);
  // The comparison is as long as the constant, so a short constant tests a prefix: "SM" equals a
  // NAME of "SMITH ".
  a.Field(kName).Constant(constant).Compare(op, static_cast<uint16_t>(constant.size())).Op(FilterReturn);
  return a;
}

TEST(FilterCode, ComparisonsAnswerBySignOfTheBytes) {
  struct Case {
    uint16_t op;
    std::string constant;
    int16_t smith;  // the answer for NAME "SMITH "
  };
  const Case cases[] = {
      {FilterEqual, "SMITH ", 1},        {FilterEqual, "SMITHY", 0},    {FilterEqual, "SM", 1},
      {FilterNotEqual, "JONES ", 1},     {FilterNotEqual, "SMITH ", 0}, {FilterGreater, "SMITA", 1},
      {FilterGreater, "SMITH ", 0},      {FilterLess, "SMITI", 1},      {FilterLess, "SMITH ", 0},
      {FilterGreaterEqual, "SMITH ", 1}, {FilterGreaterEqual, "T", 0},  {FilterLessEqual, "SMITH ", 1},
      {FilterLessEqual, "A", 0},         {FilterLess, "\xE9", 1},  // unsigned bytes
  };
  for (const Case& c : cases) EXPECT_EQ(Answer(NameIs(c.op, c.constant)), c.smith) << c.op << " " << c.constant;
}

// Reverses the byte order's sign, so a result that follows it cannot come from the built-in
// comparison. The two words are the halves of the 32-bit data value given to Compare.
int16_t Backwards(uint16_t dataLow, uint16_t dataHigh, const uint8_t* a, const uint8_t* b, uint16_t length) {
  EXPECT_EQ(dataLow, 0x5678);
  EXPECT_EQ(dataHigh, 0x1234);
  const int c = std::memcmp(a, b, length);
  return static_cast<int16_t>(c < 0 ? 1 : c > 0 ? -1 : 0);
}

TEST(FilterCode, AComparisonRoutineGetsItsDataAndDecidesTheSign) {
  ProgramAssembler a(kRecordLength);
  // By bytes S is above A and the answer would be 0. The routine returns -1 instead, which makes
  // FilterLess true.
  a.Field(kName).Constant("A").Compare(FilterLess, 1, Backwards, 0x12345678).Op(FilterReturn);
  EXPECT_EQ(Answer(a), 1) << "S is less than A by the routine";
}

// NAME in the SMITH record ends in a blank but is not blank as a whole, so one blank byte must not
// be enough.
TEST(FilterCode, BlankTestsLookAtTheWholeLength) {
  ProgramAssembler blank(kRecordLength);
  blank.Field(kName).Blank(FilterIsBlank, kNameLength).Op(FilterReturn);
  EXPECT_EQ(Answer(blank, kBlankName), 1);
  EXPECT_EQ(Answer(blank, kSmith), 0);
  ProgramAssembler notBlank(kRecordLength);
  notBlank.Field(kName).Blank(FilterIsNotBlank, kNameLength).Op(FilterReturn);
  EXPECT_EQ(Answer(notBlank, kBlankName), 0);
  ProgramAssembler tail(kRecordLength);
  // Offset 6 is the last byte of NAME.
  tail.Field(kName + 5).Blank(FilterIsBlank, 1).Op(FilterReturn);
  EXPECT_EQ(Answer(tail, kSmith), 1) << "the blank after SMITH";
  ProgramAssembler whole(kRecordLength);
  // FilterRecord points at the start of the record, so the single byte tested is the one at offset
  // 0.
  whole.Op(FilterRecord).Blank(FilterIsBlank, 1).Op(FilterReturn);
  EXPECT_EQ(Answer(whole, kSmith), 1) << "the delete flag of a live record";
}

TEST(FilterCode, LogicOperatorsAndShortCuts) {
  // NAME = "SMITH" AND CODE = "0042", with the jump that skips the second comparison.
  auto both = [](const std::string& code) {
    ProgramAssembler a(kRecordLength);
    a.Field(kName).Constant("SMITH").Compare(FilterEqual, 5);
    // The jump leaves the tested value on the stack. Both paths therefore reach FilterReturn with
    // one truth value: the false one, or the result of FilterAnd.
    const size_t skip = a.JumpToPatch(FilterJumpIfFalse);
    a.Field(kCode).Constant(code).Compare(FilterEqual, kCodeLength).Op(FilterAnd);
    // The target has to be fixed before FilterReturn is added, so that the jump lands on it and
    // not behind it.
    a.PatchJumpHere(skip);
    a.Op(FilterReturn);
    return a;
  };
  EXPECT_EQ(Answer(both("0042")), 1);
  EXPECT_EQ(Answer(both("0043")), 0);
  EXPECT_EQ(Answer(both("0042"), kBlankName), 0) << "the jump leaves the false answer";
  // NAME = "JONES" OR NOT CODE = "0001".
  auto either = [](const std::string& name) {
    ProgramAssembler a(kRecordLength);
    a.Field(kName).Constant(name).Compare(FilterEqual, 5);
    // The mirror of the case above: a true first half is already the answer to an OR, so the
    // second half is skipped.
    const size_t skip = a.JumpToPatch(FilterJumpIfTrue);
    a.Field(kCode).Constant("0001").Compare(FilterEqual, kCodeLength).Op(FilterNot).Op(FilterOr);
    a.PatchJumpHere(skip);
    a.Op(FilterReturn);
    return a;
  };
  EXPECT_EQ(Answer(either("SMITH")), 1) << "true at once";
  EXPECT_EQ(Answer(either("JONES")), 1) << "CODE is not 0001";
  ProgramAssembler neither(kRecordLength);
  // Both halves are false and there are no jumps, so FilterOr itself has to give the 0.
  neither.Field(kName).Constant("X").Compare(FilterEqual, 1).Field(kCode).Constant("0042").Compare(FilterNotEqual, 4);
  neither.Op(FilterOr).Op(FilterReturn);
  EXPECT_EQ(Answer(neither), 0);
}

TEST(FilterCode, ContinueOnAFalseTopLeavesTheAnswerUndecided) {
  ProgramAssembler a(kRecordLength);
  a.Field(kName).Constant("JONES").Compare(FilterEqual, 5).Op(FilterContinue);
  // If FilterContinue let a false value go on, FilterNot would turn it into 1, so kFilterStop
  // shows that the program ended before it.
  a.Op(FilterNot).Op(FilterReturn);
  EXPECT_EQ(Answer(a), kFilterStop) << "even though the rest would decide";
  ProgramAssembler b(kRecordLength);
  b.Field(kName).Constant("SMITH").Compare(FilterEqual, 5).Op(FilterContinue).Op(FilterReturn);
  EXPECT_EQ(Answer(b), 1) << "a true top goes on";
}

TEST(FilterCode, ProgramsThatBreakTheRulesEndUndecided) {
  std::vector<ProgramAssembler> bad;
  // The reference is good only until the next add, which may move the programs. Each program is
  // finished before another one is begun.
  auto add = [&]() -> ProgramAssembler& { return bad.emplace_back(kRecordLength); };
  // CODE starts at 7, so five bytes would reach 12 in a record of 11.
  add().Field(kCode).Constant("00420").Compare(FilterEqual, 5).Op(FilterReturn);  // past the record's end
  // The length is 0, so no byte would be read; the offset alone has to be refused.
  add().Field(kRecordLength + 1).Blank(FilterIsBlank, 0).Op(FilterReturn);        // offset past the record
  add().Op(FilterRecord).Blank(FilterIsBlank, kRecordLength + 1).Op(FilterReturn);
  add().Field(kName).Constant("SM").Compare(FilterEqual, 3).Op(FilterReturn);  // past the constant
  // The text equals the start of NAME, so the program would answer 1 if the address were accepted.
  // It is static because the program keeps the pointer until it runs.
  static const char outside[] = "SMITH";
  add().Field(kName).ConstantAt(outside).Compare(FilterEqual, 5).Op(FilterReturn);  // not in the block
  add().Op(FilterNot).Op(FilterReturn);                                             // empty stack
  add().Field(kName).Op(FilterNot).Op(FilterReturn);                                // a pointer as truth
  add().Field(kName).Field(kName).Op(FilterAnd).Op(FilterReturn);
  add().Field(kName).Op(FilterReturn);
  add().Field(kName).Constant("S").Compare(FilterEqual, 1);  // no answer
  add().Op(15).Op(FilterReturn);                             // arithmetic
  add().Op(0);
  add().Op(FilterField);  // operand cut off
  add().Op(FilterEqual).Word(1);
  {
    ProgramAssembler& a = add();  // a jump that stays on its own instruction
    a.Field(kName).Constant("X").Compare(FilterEqual, 1).Jump(FilterJumpIfFalse, 0).Op(FilterReturn);
  }
  {
    ProgramAssembler& a = add();  // backwards
    // The distance is a 16-bit word, so -4 is stored as 65532.
    a.Field(kName).Constant("X").Compare(FilterEqual, 1).Jump(FilterJumpIfFalse, static_cast<uint16_t>(-4));
    a.Op(FilterReturn);
  }
  {
    ProgramAssembler& a = add();  // past the code
    a.Field(kName).Constant("X").Compare(FilterEqual, 1).Jump(FilterJumpIfFalse, 200).Op(FilterReturn);
  }
  {
    ProgramAssembler& a = add();  // deeper than the stack
    for (int i = 0; i < 40; ++i) a.Field(kName);
    a.Op(FilterReturn);
  }
  for (size_t i = 0; i < bad.size(); ++i) EXPECT_EQ(Answer(bad[i]), kFilterStop) << "program " << i;

  // A stack filled up to its last byte is fine: truth values, then a pointer on top.
  constexpr size_t kTruths = (kFilterStackBytes - sizeof(void*)) / 2 + 1;
  // A truth value takes two bytes and a pointer sizeof(void*). With a stack of 64 bytes and 8-byte
  // pointers there would be 29 truths: 28 of them use 56 bytes, and the last pointer fills the
  // other 8 before its blank test replaces it.
  ProgramAssembler full(kRecordLength);
  for (size_t i = 0; i < kTruths; ++i) full.Op(FilterRecord).Blank(FilterIsBlank, 1);
  // One FilterAnd fewer than there are truths leaves a single value for FilterReturn.
  for (size_t i = 1; i < kTruths; ++i) full.Op(FilterAnd);
  full.Op(FilterReturn);
  EXPECT_EQ(Answer(full), 1);
  EXPECT_EQ(XBFILTEREVALEXPR(nullptr, kSmith, 1), kFilterStop);
  // The temporary block lives until the end of the whole expression, so its data is still there
  // during the call.
  EXPECT_EQ(XBFILTEREVALEXPR(NameIs(FilterEqual, "S").Block().data(), nullptr, 1), kFilterStop);
}

// Each bad header is made from a copy of a good block with one byte changed, so nothing else can
// cause the refusal. The evaluator must refuse the same headers by itself, without a call to
// FilterProgramFits first.
TEST(FilterCode, HeaderWordsMustAgree) {
  std::vector<uint8_t> block = NameIs(FilterEqual, "SMITH").Block();
  EXPECT_TRUE(FilterProgramFits(block.data(), kRecordLength));
  EXPECT_TRUE(FilterProgramFits(block.data(), kRecordLength + 1)) << "it reads within longer records";
  EXPECT_FALSE(FilterProgramFits(block.data(), kRecordLength - 1)) << "made for longer records";
  std::vector<uint8_t> longCode = block;
  longCode[kFilterProgramCodeLength] = static_cast<uint8_t>(block.size());  // the code runs past the block
  EXPECT_FALSE(FilterProgramFits(longCode.data(), kRecordLength));
  EXPECT_EQ(XBFILTEREVALEXPR(longCode.data(), kSmith, 1), kFilterStop);
  std::vector<uint8_t> format = block;
  format[0] = 2;
  EXPECT_FALSE(FilterProgramFits(format.data(), kRecordLength));
  EXPECT_EQ(XBFILTEREVALEXPR(format.data(), kSmith, 1), kFilterStop);
  EXPECT_FALSE(FilterProgramFits(nullptr, kRecordLength));
}

TEST(FilterCode, ACopyRunsOnItsOwnConstants) {
  ProgramAssembler a = NameIs(FilterEqual, "SMITH");
  void* copy = nullptr;
  {
    std::vector<uint8_t> block = a.Block();
    ASSERT_EQ(CopyFilterProgram(block.data(), &copy), 0);
    // The source is wiped and then released before the copy runs. A copy that still pointed at the
    // old constant would not find "SMITH" there.
    std::memset(block.data(), 0, block.size());
  }
  EXPECT_EQ(XBFILTEREVALEXPR(copy, kSmith, 1), 1);
  EXPECT_EQ(XBFILTEREVALEXPR(copy, kBlankName, 1), 0);
  // The copy belongs to the caller and goes back through EngineFree.
  EngineFree(copy);
  ProgramAssembler unknown(kRecordLength);
  unknown.Op(15).Op(FilterReturn);
  std::vector<uint8_t> block = unknown.Block();
  // The variable still holds the address just freed, so the null check below shows that a refused
  // program clears the output. The unknown opcode is found while copying, before the program is
  // ever run.
  EXPECT_EQ(CopyFilterProgram(block.data(), &copy), ErrInvalidState);
  EXPECT_EQ(copy, nullptr);
}

}  // namespace
}  // namespace filtertest
