// The numeric functions, a table of cases per group. The record: AMOUNT 123.45 (N 10.2),
// QTY 42 (N 5), RATE 2.5 (F 12.4), X 7, Y 3, Z -2 (N 4), NAME 'Smith', BIRTH 1994-01-31.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "eval_fixture.h"
#include "expr/expr_globals.h"

namespace {

// Whole results stay integers while they fit 32 bits: INT(-2147483648.5) is still an int, but ABS
// of -2147483648 becomes a float. ROUND with negative places works left of the point: 1250 with -2
// is 12.5 hundreds, rounded to 13, so 1300. MOD takes the sign of the divisor: -7 less 3 times -3
// is 2, and 7 less -3 times -3 is -2. Failures differ by function: MOD(7, 0) gives 1.67e+308,
// SQRT(-1) gives the same with ExprArgRange, and LOG(0) gives 0 with ExprMathDomain. FIXED hands a
// field back as a reference, not as its value.
const EvalCase kNumbers[] = {
    {"AbsInteger", "ABS(-3)", "int 3"},
    {"AbsFloat", "ABS(-2.5)", "float 2.5"},
    {"AbsOfAField", "ABS(Z)", "int 2"},
    {"AbsOfAFloatField", "ABS(AMOUNT)", "float 123.45"},
    {"AbsOfTheSmallestInteger", "ABS(0 - 2147483647 - 1)", "float 2147483648"},
    {"AbsOfAString", "ABS('1')", "error 163"},
    {"AbsOfADate", "ABS(BIRTH)", "error 163"},
    {"CeilingOfAnInteger", "CEILING(3)", "int 3"},
    {"CeilingUp", "CEILING(2.1)", "float 3"},
    {"CeilingNegative", "CEILING(-2.9)", "float -2"},
    {"FloorDown", "FLOOR(2.9)", "float 2"},
    {"FloorNegative", "FLOOR(-2.1)", "float -3"},
    {"FloorOfAField", "FLOOR(AMOUNT)", "float 123"},
    {"FloorOfAString", "FLOOR('a')", "error 163"},
    {"IntOfAnInteger", "INT(7)", "int 7"},
    {"IntTruncates", "INT(2.9)", "int 2"},
    {"IntNegativeTowardZero", "INT(-2.9)", "int -2"},
    {"IntOfAField", "INT(AMOUNT)", "int 123"},
    {"IntLowestInteger", "INT(-2147483648.5)", "int -2147483648"},
    {"IntBeyond32Bits", "INT(3000000000.5)", "float 3000000000"},
    {"RoundHalfUp", "ROUND(2.5, 0)", "float 3"},
    {"RoundNegativeHalfTowardZero", "ROUND(-2.5, 0)", "float -2"},
    {"RoundToHundreds", "ROUND(1250, -2)", "float 1300"},
    {"RoundToTenThousands", "ROUND(5000, -4)", "float 10000"},
    {"RoundTwoPlaces", "ROUND(3.14159, 2)", "float 3.14"},
    {"RoundHalfInTheLastPlace", "ROUND(0.125, 2)", "float 0.13"},
    {"RoundOfAField", "ROUND(AMOUNT, 1)", "float 123.5"},
    {"RoundZero", "ROUND(0, 2)", "float 0"},
    {"RoundHugeValueKeepsItsDigits", "ROUND(12345678901234567890123, 0) = 12345678901234567890123", "true"},
    {"RoundLargeNegativeKeepsItsDecimal", "ROUND(-12345678901.25, 1) = -12345678901.3", "true"},
    {"RoundTinyValue", "ROUND(0.000000000001234, 15) = 0.000000000001234", "true"},
    {"RoundHugePlaces", "ROUND(2.5, 32767)", "float 2.5"},
    {"RoundHugeNegativePlaces", "ROUND(2.5, -32768)", "float 0"},
    {"RoundPlacesAString", "ROUND(1, 'a')", "error 163"},
    {"ModNegative", "MOD(-7, 3)", "float 2"},
    {"ModNegativeDivisor", "MOD(7, -3)", "float -2"},
    {"ModFloat", "MOD(7.5, 2)", "float 1.5"},
    {"ModOfFields", "MOD(X, Y)", "float 1"},
    {"ModByZero", "MOD(7, 0)", "float 1.67e+308"},
    {"ModOfAString", "MOD('7', 3)", "error 163"},
    {"SignNegative", "SIGN(-0.5)", "int -1"},
    {"SignZero", "SIGN(0)", "int 0"},
    {"SignOfAField", "SIGN(QTY)", "int 1"},
    {"Sqrt", "SQRT(16)", "float 4"},
    {"SqrtZero", "SQRT(0)", "float 0"},
    {"SqrtNegative", "SQRT(-1)", "float 1.67e+308", ExprArgRange},
    {"Exp", "EXP(0)", "float 1"},
    {"ExpOverflow", "EXP(100000)", "float 1.67e+308"},
    {"ExpUnderflow", "EXP(-100000)", "float 0"},
    {"Log", "LOG(EXP(2))", "float 2"},
    {"LogZero", "LOG(0)", "float 0", ExprMathDomain},
    {"LogNegative", "LOG(-1)", "float 0", ExprMathDomain},
    {"Log10", "LOG10(1000)", "float 3"},
    {"Log10Abbreviated", "LOG1(100)", "float 2"},
    {"Log10Zero", "LOG10(0)", "float 0", ExprMathDomain},
    {"FixedKeepsAField", "FIXED(QTY)", "ref QTY"},
    {"FixedOfAFloat", "FIXED(2.5)", "float 2.5"},
    {"FixedOfAString", "FIXED('a')", "error 163"},
    {"FloatOfAnInteger", "FLOAT(3)", "float 3"},
    {"FloatOfAField", "FLOAT(QTY)", "float 42"},
    {"FloatOfALogical", "FLOAT(PAID)", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, Evaluates, ::testing::ValuesIn(kNumbers), EvalCaseName);

// Angles are in radians. Floating-point pi is not exact, so a plain sine of it is a tiny number
// other than zero, which a text of ten significant digits would still show; the bare 0 expected
// for SIN(PI()) and COS(PI() / 2) means such remainders must come out as zero. TAN(PI() / 2)
// likewise gives 1.67e+308, not some large quotient. ATN2 takes the vertical part first: (1, 0) is
// half of pi and (0, -1) is pi, while (0, 0) has no angle and reports ExprArgRange.
const EvalCase kAngles[] = {
    {"Pi", "PI()", "float 3.141592654"},
    {"SinZero", "SIN(0)", "float 0"},
    {"SinOfPiIsZero", "SIN(PI())", "float 0"},
    {"SinHalfPi", "SIN(PI() / 2)", "float 1"},
    {"CosZero", "COS(0)", "float 1"},
    {"CosHalfPiIsZero", "COS(PI() / 2)", "float 0"},
    {"CosOfAString", "COS('0')", "error 163"},
    {"TanZero", "TAN(0)", "float 0"},
    {"TanOfPi", "TAN(PI())", "float 0"},
    {"TanOfTwoPi", "TAN(2 * PI())", "float 0"},
    {"TanQuarterPi", "TAN(PI() / 4)", "float 1"},
    {"TanOfHalfPi", "TAN(PI() / 2)", "float 1.67e+308"},
    {"Asin", "ASIN(1)", "float 1.570796327"},
    {"AsinOutside", "ASIN(1.5)", "float 1.67e+308", ExprMathDomain},
    {"AcosOne", "ACOS(1)", "float 0"},
    {"AcosOutside", "ACOS(-2)", "float 1.67e+308", ExprMathDomain},
    {"Atan", "ATAN(1)", "float 0.7853981634"},
    {"Atn2Up", "ATN2(1, 0)", "float 1.570796327"},
    {"Atn2Left", "ATN2(0, -1)", "float 3.141592654"},
    {"Atn2Origin", "ATN2(0, 0)", "float 1.67e+308", ExprArgRange},
    {"Dtor", "DTOR(180)", "float 3.141592654"},
    {"Rtod", "RTOD(PI())", "float 180"},
    {"RtodOfAField", "RTOD(Z)", "float -114.591559"},
};
INSTANTIATE_TEST_SUITE_P(Angles, Evaluates, ::testing::ValuesIn(kAngles), EvalCaseName);

// Periods are made whole differently: FV rounds 1.5 to 2, giving 100 * (1.1 * 1.1 - 1) / 0.1 =
// 210, while PAYMENT rounds 11.2 up to 12. The sign of the periods is dropped in both, and FV
// drops the sign of the rate too. A zero rate gives 1.67e+308 from FV and PAYMENT but 0 from PV.
// The quotient 1 / 0 yields that same large value, and passing it in as an amount must give it
// back. Rows that compare two calls avoid spelling out a long decimal.
const EvalCase kFinance[] = {
    {"Fv", "FV(100, 0.01, 12)", "float 1268.250301"},
    {"FvTakesMagnitudes", "FV(100, -0.01, -12) = FV(100, 0.01, 12)", "true"},
    {"FvPeriodsRoundHalfUp", "FV(100, 0.1, 1.5)", "float 210"},
    {"FvZeroRate", "FV(100, 0, 12)", "float 1.67e+308"},
    {"FvOfTheErrorValue", "FV(1 / 0, 0.1, 1)", "float 1.67e+308"},
    {"FvOverflow", "FV(100, 1, 100000)", "float 1.67e+308"},
    {"FvOfAString", "FV('a', 0.1, 1)", "error 163"},
    {"Pv", "PV(100, 0.01, 12)", "float 1125.507747"},
    {"PvZeroRate", "PV(100, 0, 12)", "float 0"},
    {"PvZeroPeriods", "PV(100, 0.1, 0)", "float 0"},
    {"Payment", "PAYMENT(1000, 0.01, 12)", "float 88.84878868"},
    {"PaymentPeriodsRoundUp", "PAYMENT(1000, 0.01, 11.2) = PAYMENT(1000, 0.01, 12)", "true"},
    {"PaymentNegativePeriods", "PAYMENT(1000, 0.01, -12) = PAYMENT(1000, 0.01, 12)", "true"},
    {"PaymentZeroPeriods", "PAYMENT(1000, 0.01, 0)", "float 1.67e+308"},
    {"PaymentZeroRate", "PAYMENT(1000, 0, 12)", "float 1.67e+308"},
    {"PaymentOfTheErrorValue", "PAYMENT(1 / 0, 0.01, 12)", "float 1.67e+308"},
    {"PaymentOfFields", "PAYMENT(AMOUNT, RATE / 100, QTY) > 0", "true"},
};
INSTANTIATE_TEST_SUITE_P(Finance, Evaluates, ::testing::ValuesIn(kFinance), EvalCaseName);

// Shift counts outside 0 to 31 give 0, even for BITRSHIFT(-1, 32), although smaller right shifts
// copy the sign. BITSET counts bits from 0, so 4 has bit 2 set; numbers above 31 test bit 31, and
// negative ones give false. HTOI answers a float, which lets '100000000' reach 4294967296, and it
// reads 60 characters, so an F in place 61 is not seen. The ITOH width is a minimum: 255 in 4 is
// padded to 00FF, 4096 in 2 keeps all four digits, and 32766 is the largest width accepted.
const EvalCase kBits[] = {
    {"BitAnd", "BITAND(12, 10)", "int 8"},
    {"BitOr", "BITOR(12, 10)", "int 14"},
    {"BitXor", "BITXOR(12, 10)", "int 6"},
    {"BitAndNegative", "BITAND(-1, 255)", "int 255"},
    {"BitAndOfAField", "BITAND(QTY, 15)", "int 10"},
    {"BitAndOfAString", "BITAND('a', 1)", "error 163"},
    {"BitLShift", "BITLSHIFT(1, 4)", "int 16"},
    {"BitLShiftIntoTheSign", "BITLSHIFT(1, 31)", "int -2147483648"},
    {"BitLShift32", "BITLSHIFT(1, 32)", "int 0"},
    {"BitLShiftNegative", "BITLSHIFT(1, -1)", "int 0"},
    {"BitRShift", "BITRSHIFT(16, 4)", "int 1"},
    {"BitRShiftCopiesTheSign", "BITRSHIFT(-16, 2)", "int -4"},
    {"BitRShift32", "BITRSHIFT(-1, 32)", "int 0"},
    {"BitSet", "BITSET(4, 2)", "true"},
    {"BitNotSet", "BITSET(4, 1)", "false"},
    {"BitSetAbove31TestsBit31", "BITSET(-1, 40)", "true"},
    {"BitSetAbove31OfAPositive", "BITSET(1, 40)", "false"},
    {"BitSetNegativeBit", "BITSET(-1, -1)", "false"},
    {"Htoi", "HTOI('FF')", "float 255"},
    {"HtoiLowerCaseAndBlanks", "HTOI('  1a ')", "float 26"},
    {"HtoiBeyond32Bits", "HTOI('100000000')", "float 4294967296"},
    {"HtoiEmpty", "HTOI('')", "float 0"},
    {"HtoiBadDigit", "HTOI('1G')", "float 0", ExprMathDomain},
    {"HtoiBlankInside", "HTOI('1 2')", "float 0", ExprMathDomain},
    {"HtoiReadsTheFirst60Characters", "HTOI(REPLICATE('0', 60) + 'F')", "float 0"},
    {"HtoiOfANumber", "HTOI(1)", "error 163"},
    {"Itoh", "ITOH(255, 4)", "str '00FF'"},
    {"ItohNegative", "ITOH(-1)", "str 'FFFFFFFF'"},
    {"ItohZero", "ITOH(0)", "str '0'"},
    {"ItohWidthBelowTheDigits", "ITOH(4096, 2)", "str '1000'"},
    {"ItohNegativeWidth", "ITOH(10, -5)", "str 'A'"},
    {"ItohWidest", "LEN(ITOH(1, 32766))", "int 32766"},
    {"ItohTooWide", "ITOH(1, 32767)", "error 181"},
    {"ItohOfAString", "ITOH('a')", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Bits, Evaluates, ::testing::ValuesIn(kBits), EvalCaseName);

// state = state * 125 mod 2796203, from 100001 after start-up; a positive seed restarts it.
TEST_F(EvalTest, RandomSequence) {
  // The 64-bit type keeps the products below exact; 100000000 * 125 would not fit 32 bits.
  constexpr int64_t kModulus = 2796203;
  // Formats the quotient to ten significant digits, as Eval prints a float, so the results can be
  // compared as text.
  auto text = [](int64_t state) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "float %.10Lg", static_cast<long double>(state) / kModulus);
    return std::string(buffer);
  };
  // Holds just for an engine that has drawn nothing since start-up. 100001 * 125 is 12500125,
  // which leaves 1315313, so the first value is about 0.4704.
  int64_t state = 100001 * 125 % kModulus;
  EXPECT_EQ(Eval("RANDOM()"), text(state));
  state = state * 125 % kModulus;
  // A zero seed draws the next value and does not restart the sequence.
  EXPECT_EQ(Eval("RANDOM(0)"), text(state));
  // A seed is stepped once when it is set and again for the draw: 1 becomes 125, then 15625, which
  // is about 0.0056.
  state = (1 * 125 % kModulus) * 125 % kModulus;
  EXPECT_EQ(Eval("RANDOM(1)"), text(state));
  // A seed whose product leaves 32 bits still gives a value between 0 and 1.
  state = (int64_t{100000000} * 125 % kModulus) * 125 % kModulus;
  EXPECT_EQ(Eval("RANDOM(100000000)"), text(state));
  // For a negative seed just the range is checked, so the state is not followed from here until
  // the restart below.
  EXPECT_EQ(Eval("RANDOM(-1) >= 0 .AND. RANDOM() < 1"), "true");
  EXPECT_EQ(Eval("RANDOM('a')"), "error 163");
  // Start-up restarts the generator.
  StopExpressionEngine();
  // Without a running engine the last check would mean nothing, so a failed start ends the test.
  ASSERT_EQ(StartExpressionEngine(nullptr), ExprOk);
  EXPECT_EQ(Eval("RANDOM()"), text(100001 * 125 % kModulus));
}

}  // namespace
