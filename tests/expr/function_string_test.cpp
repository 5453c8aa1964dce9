// The string functions, a table of cases per group. The record: NAME 'Smith' (C 20), NOTES a
// memo field, QTY 42 (N 5), BIRTH 1994-01-31; VL437US0 is the language driver.
#include <gtest/gtest.h>

#include "eval_fixture.h"

namespace {

// Each row pairs an expression with its expected result as text. A fourth entry names a code
// expected alongside a value, and rows without one leave that member at its default. UPPER goes
// beyond ASCII, so byte 130 becomes 144. PROPER raises the first letter after white space and
// lowers the rest: a tab starts a new word but an apostrophe or hyphen does not, so o'neil-SMITH
// gives O'neil-smith. A field keeps its trailing blanks through LOWER and PROPER.
const EvalCase kCase[] = {
    {"UpperOfEmpty", "UPPER('')", "str ''"},
    {"UpperOfAMemo", "UPPER(NOTES)", "str ''"},
    {"UpperOfANumber", "UPPER(1)", "error 163"},
    {"UpperOfAnAccentedLetter", "ASC(UPPER(CHR(130)))", "int 144"},
    {"LowerOfAField", "LOWER(NAME)", "str 'smith               '"},
    {"LowerOfADate", "LOWER(BIRTH)", "error 163"},
    {"Proper", "PROPER('hELLO  wORLD')", "str 'Hello  World'"},
    {"ProperKeepsLeadingBlanks", "PROPER('  ab cd')", "str '  Ab Cd'"},
    {"ProperWordsEndAtWhiteSpaceOnly", "PROPER(\"o'neil-SMITH\")", "str 'O'neil-smith'"},
    {"ProperAfterATab", "PROPER('ab\tcd')", "str 'Ab\tCd'"},
    {"ProperOfAField", "PROPER(NAME)", "str 'Smith               '"},
    {"ProperOfANumber", "PROPER(1)", "error 163"},
};
// GoogleTest puts the prefix in front of the suite name, so each table instantiated here for
// Evaluates needs a prefix of its own. The names that EvalCaseName yields must be unique within a
// table and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Case, Evaluates, ::testing::ValuesIn(kCase), EvalCaseName);

// Fractional counts are cut, so LEFT with 2.9 takes two characters. A count past the end is
// clipped and a negative one takes nothing, but RIGHT refuses 32767 even on a three-character
// text. SUBSTR is stricter about its start: 0 or a place past the end gives an empty text with
// ExprMathDomain. STUFF moves its start into the text instead: 10 on 'abc' appends, and -5 acts as
// 1, so 'a' is replaced by 'Z'. Two texts of 20000 would make 40000 characters, hence error 181.
const EvalCase kCut[] = {
    {"TrimOfBlanks", "TRIM('   ')", "str ''"},
    {"TrimOfAField", "TRIM(NAME)", "str 'Smith'"},
    {"LtrimOfAField", "LTRIM(NAME)", "str 'Smith               '"},
    {"RtrimOfEmpty", "RTRIM('')", "str ''"},
    {"TrimOfANumber", "TRIM(1)", "error 163"},
    {"LeftZero", "LEFT('abc', 0)", "str ''"},
    {"LeftTruncatesTheCount", "LEFT('abcdef', 2.9)", "str 'ab'"},
    {"LeftOfAField", "LEFT(NAME, 3)", "str 'Smi'"},
    {"LeftCountAString", "LEFT('abc', 'x')", "error 163"},
    {"LeftOfANumber", "LEFT(123, 1)", "error 163"},
    {"RightBeyondTheLength", "RIGHT('abc', 5)", "str 'abc'"},
    {"RightNegative", "RIGHT('abc', -2)", "str ''"},
    {"RightTooLong", "RIGHT('abc', 32767)", "error 181"},
    {"RightOfAField", "RIGHT(NAME, 2)", "str '  '"},
    {"SubstrStartZero", "SUBSTR('abc', 0)", "str ''", ExprMathDomain},
    {"SubstrLastCharacter", "SUBSTR('abc', 3)", "str 'c'"},
    {"SubstrNegativeCount", "SUBSTR('abc', 1, -1)", "str ''"},
    {"SubstrHugeStart", "SUBSTR('abc', 100000)", "str ''", ExprMathDomain},
    {"SubstrHugeCount", "SUBSTR('abc', 2, 100000)", "str 'bc'"},
    {"SubstrOfEmpty", "SUBSTR('', 1)", "str ''", ExprMathDomain},
    {"SubstrOfAMemo", "SUBSTR(NOTES, 1)", "str ''", ExprMathDomain},
    {"SubstrStartAString", "SUBSTR('abc', '1')", "error 163"},
    {"Stuff", "STUFF('abcdef', 2, 3, 'XY')", "str 'aXYef'"},
    {"StuffBeyondTheEnd", "STUFF('abc', 10, 1, 'Z')", "str 'abcZ'"},
    {"StuffStartBelowOne", "STUFF('abc', -5, 1, 'Z')", "str 'Zbc'"},
    {"StuffCountBeyondTheRest", "STUFF('abc', 2, 99, 'Z')", "str 'aZ'"},
    {"StuffNegativeCountInserts", "STUFF('abc', 2, -1, 'Z')", "str 'aZbc'"},
    {"StuffDeletes", "STUFF('abc', 2, 1, '')", "str 'ac'"},
    {"StuffIntoEmpty", "STUFF('', 1, 1, 'ab')", "str 'ab'"},
    {"StuffIntoAField", "STUFF(NAME, 6, 15, '!')", "str 'Smith!'"},
    {"StuffTooLong", "STUFF(SPACE(20000), 1, 0, SPACE(20000))", "error 181"},
    {"StuffWithANumber", "STUFF('abc', 1, 1, 2)", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Cut, Evaluates, ::testing::ValuesIn(kCut), EvalCaseName);

// The longest text is 32766 characters: 'ab' 16383 times just fits, while 16384 times would need
// 32768. Four characters 1073741824 times is exactly 2 to the 32nd, which a 32-bit product would
// turn into 0 and let through. An empty text may be repeated any tested number of times, since the
// result stays empty. CENTER puts the odd blank on the right, so width 5 around 'ab' has one blank
// before and two after. When cutting, it drops half the surplus, rounded down, from the left:
// 'abcdef' to 3 skips one character and gives 'bcd'.
const EvalCase kFill[] = {
    {"Replicate", "REPLICATE('ab', 3)", "str 'ababab'"},
    {"ReplicateZero", "REPLICATE('ab', 0)", "str ''"},
    {"ReplicateNegative", "REPLICATE('ab', -1)", "str ''", ExprArgRange},
    {"ReplicateJustFits", "LEN(REPLICATE('ab', 16383))", "int 32766"},
    {"ReplicateTooLong", "REPLICATE('ab', 16384)", "error 181"},
    {"ReplicateCountThatWrapsIn32Bits", "REPLICATE('abcd', 1073741824)", "error 181"},
    {"ReplicateEmptyManyTimes", "REPLICATE('', 2000000000)", "str ''"},
    {"ReplicateOfAField", "LEN(REPLICATE(NAME, 2))", "int 40"},
    {"ReplicateOfANumber", "REPLICATE(1, 2)", "error 163"},
    {"Space", "SPACE(3) + '|'", "str '   |'"},
    {"SpaceZero", "SPACE(0)", "str ''"},
    {"SpaceNegative", "SPACE(-1)", "str ''", ExprArgRange},
    {"SpaceLongest", "LEN(SPACE(32766))", "int 32766"},
    {"SpaceTooLong", "SPACE(32767)", "error 181"},
    {"SpaceHuge", "SPACE(1E12)", "error 181"},
    {"SpaceOfAString", "SPACE('3')", "error 163"},
    {"Center", "CENTER('ab', 6)", "str '  ab  '"},
    {"CenterOddFill", "CENTER('ab', 5)", "str ' ab  '"},
    {"CenterMiddlePart", "CENTER('abcdef', 2)", "str 'cd'"},
    {"CenterMiddlePartOdd", "CENTER('abcdef', 3)", "str 'bcd'"},
    {"CenterSameWidth", "CENTER('abc', 3)", "str 'abc'"},
    {"CenterFillCharacter", "CENTER('ab', 6, '*-')", "str '**ab**'"},
    {"CenterEmptyFill", "CENTER('a', 3, '')", "str ' a '"},
    {"CenterDefaultWidth", "LEN(CENTER('ab'))", "int 80"},
    {"CenterZero", "CENTER('ab', 0)", "str ''"},
    {"CenterNegative", "CENTER('ab', -1)", "str ''", ExprMathDomain},
    {"CenterTooWide", "CENTER('ab', 32767)", "error 181"},
    {"CenterOfANumber", "CENTER(1, 3)", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Fill, Evaluates, ::testing::ValuesIn(kFill), EvalCaseName);

// Matches may overlap: 'ana' stands at 2 and 4 in 'banana', so AT finds the second at 4 and RAT,
// counting from the end, at 2. Occurrence 0 raises ExprArgRange in both, yet RAT still answers
// with the last match. LIKE must try later places for the text after a star: in 'bbaa' the first b
// is not followed by a, the second is. Characters already matched are not used again, so 'ab*b'
// fails on 'ab'. Blanks left over at the end of the text are ignored, which lets 'Smith' match the
// padded field.
const EvalCase kSearch[] = {
    {"AtFirst", "AT('nan', 'banana')", "int 3"},
    {"AtSecond", "AT('a', 'banana', 2)", "int 4"},
    {"AtOverlapping", "AT('ana', 'banana', 2)", "int 4"},
    {"AtBeyondTheOccurrences", "AT('a', 'banana', 4)", "int 0"},
    {"AtMissing", "AT('x', 'abc')", "int 0"},
    {"AtZeroOccurrence", "AT('x', 'abc', 0)", "int 0", ExprArgRange},
    {"AtEmptyPattern", "AT('', 'abc')", "int 0"},
    {"AtLongerPattern", "AT('abcd', 'abc')", "int 0"},
    {"AtInAField", "AT('th', NAME)", "int 4"},
    {"AtInAMemo", "AT('a', NOTES)", "int 0"},
    {"AtOfANumber", "AT(1, 'abc')", "error 163"},
    {"RatLast", "RAT('a', 'banana')", "int 6"},
    {"RatSecondFromTheEnd", "RAT('a', 'banana', 2)", "int 4"},
    {"RatOverlapping", "RAT('ana', 'banana', 2)", "int 2"},
    {"RatBeyondTheOccurrences", "RAT('a', 'banana', 4)", "int 0"},
    {"RatBelowOneIsTheLast", "RAT('a', 'banana', 0)", "int 6", ExprArgRange},
    {"RatMissing", "RAT('x', 'banana')", "int 0"},
    {"RatWholeText", "RAT('banana', 'banana')", "int 1"},
    {"RatEmptyPattern", "RAT('', 'abc')", "int 0"},
    {"RatInTarget", "RAT('abc', 'ab')", "int 0"},
    {"RatOfADate", "RAT(BIRTH, 'abc')", "error 163"},
    {"LikeStar", "LIKE('a*', 'abc')", "true"},
    {"LikeStarOnEmpty", "LIKE('*', '')", "false"},
    {"LikeEmptyOnEmpty", "LIKE('', '')", "true"},
    {"LikeEmptyPattern", "LIKE('', 'a')", "false"},
    {"LikeQuestion", "LIKE('a?c', 'abc')", "true"},
    {"LikeQuestionNeedsACharacter", "LIKE('a*?c', 'ac')", "false"},
    {"LikeTextAfterAStarMustBeThere", "LIKE('ab*b', 'ab')", "false"},
    {"LikeSegmentFoundPastItsFirstPlace", "LIKE('*ba*', 'bbaa')", "true"},
    {"LikeSeveralStars", "LIKE('*a*b*c*', 'xxaxxbxxcxx')", "true"},
    {"LikeMismatch", "LIKE('a*x', 'abc')", "false"},
    {"LikeComparesBytes", "LIKE('A*', 'abc')", "false"},
    {"LikeTrailingBlanksOfTheField", "LIKE('Smith', NAME)", "true"},
    {"LikeBlanksWithinThePatternLength", "LIKE('ab?', 'ab   ')", "true"},
    {"LikeBlanksThePatternDoesNotAllow", "LIKE('ab', ' ab')", "false"},
    {"LikeStarInTheMiddle", "LIKE('S*h', TRIM(NAME))", "true"},
    {"LikeOfANumber", "LIKE('1', 1)", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Search, Evaluates, ::testing::ValuesIn(kSearch), EvalCaseName);

// CHR cuts the fraction first and then accepts 0 to 255; other values, and the result of 1/0, give
// an empty text with ExprMathDomain. The ISALPHA, ISLOWER and ISUPPER tests look at the first
// character alone, so 'aB' counts as lower case, and an empty text is false. Bytes 130 and 233 are
// the same accented e in code page 437 and in the Windows code page. The conversion goes by
// length: a NUL in front does not keep the byte after it from being converted.
const EvalCase kCharacters[] = {
    {"Len", "LEN('abc')", "int 3"},
    {"LenOfEmpty", "LEN('')", "int 0"},
    {"LenOfAField", "LEN(NAME)", "int 20"},
    {"LenOfAMemo", "LEN(NOTES)", "int 0"},
    {"LenOfANumber", "LEN(1)", "error 163"},
    {"Asc", "ASC('Ab')", "int 65"},
    {"AscOfEmpty", "ASC('')", "int 0"},
    {"AscOfAHighByte", "ASC(CHR(200))", "int 200"},
    {"AscOfAField", "ASC(NAME)", "int 83"},
    {"AscOfANumber", "ASC(65)", "error 163"},
    {"Chr", "CHR(65)", "str 'A'"},
    {"ChrTruncates", "CHR(65.9)", "str 'A'"},
    {"ChrZeroIsOneCharacter", "LEN(CHR(0))", "int 1"},
    {"Chr255", "ASC(CHR(255))", "int 255"},
    {"Chr256", "CHR(256)", "str ''", ExprMathDomain},
    {"ChrTooLarge", "CHR(300)", "str ''", ExprMathDomain},
    {"ChrNegative", "CHR(-1)", "str ''", ExprMathDomain},
    {"ChrOfTheErrorValue", "CHR(1/0)", "str ''", ExprMathDomain},
    {"ChrOfAField", "CHR(QTY)", "str '*'"},
    {"ChrOfAString", "CHR('A')", "error 163"},
    {"IsAlpha", "ISALPHA('abc')", "true"},
    {"IsAlphaDigitFirst", "ISALPHA('1a')", "false"},
    {"IsAlphaEmpty", "ISALPHA('')", "false"},
    {"IsAlphaAccented", "ISALPHA(CHR(130))", "true"},
    {"IsLower", "ISLOWER('aB')", "true"},
    {"IsLowerOfUpper", "ISLOWER('Ab')", "false"},
    {"IsLowerAccented", "ISLOWER(CHR(130))", "true"},
    {"IsUpperOfAField", "ISUPPER(NAME)", "true"},
    {"IsUpperOfADigit", "ISUPPER('1')", "false"},
    {"IsUpperOfANumber", "ISUPPER(1)", "error 163"},
    {"AnsiOfAnAccentedLetter", "ASC(ANSI(CHR(130)))", "int 233"},
    {"OemOfAnAccentedLetter", "ASC(OEM(CHR(233)))", "int 130"},
    {"AnsiKeepsTheLength", "LEN(ANSI(NAME))", "int 20"},
    {"AnsiPastANul", "ASC(RIGHT(ANSI(CHR(0) + CHR(130)), 1))", "int 233"},
    {"OemKeepsAscii", "OEM('abc')", "str 'abc'"},
    {"AnsiOfANumber", "ANSI(1)", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Characters, Evaluates, ::testing::ValuesIn(kCharacters), EvalCaseName);

// The first letter is kept but its digit does not count as already written, so the second l of
// Lloyd still yields 4. Neighbours with the same digit collapse, while a vowel between them parts
// them: in Tymczak, c and z give one 2 and k another. DIFFERENCE counts the places where two codes
// agree. Smithers is S536 against S530 for Smith, which makes 3, and L000 shares only the final 0
// with S530.
const EvalCase kSounds[] = {
    {"Soundex", "SOUNDEX('Smith')", "str 'S530'"},
    {"SoundexLowerCase", "SOUNDEX('smith')", "str 'S530'"},
    {"SoundexOfBlanks", "SOUNDEX('  ')", "str '0000'"},
    {"SoundexOfEmpty", "SOUNDEX('')", "str '0000'"},
    {"SoundexSkipsLeadingBlanks", "SOUNDEX('  lee')", "str 'L000'"},
    {"SoundexFirstNotALetter", "SOUNDEX('1abc')", "str '0000'"},
    {"SoundexStopsAtANonLetter", "SOUNDEX('Ab-cd')", "str 'A100'"},
    {"SoundexFirstLetterHasNoDigit", "SOUNDEX('Lloyd')", "str 'L430'"},
    {"SoundexVowelPartsEqualDigits", "SOUNDEX('Tymczak')", "str 'T522'"},
    {"SoundexFourCharacters", "SOUNDEX('Pfister')", "str 'P123'"},
    {"SoundexOfAField", "SOUNDEX(NAME)", "str 'S530'"},
    {"SoundexOfANumber", "SOUNDEX(1)", "error 163"},
    {"DifferenceSameSound", "DIFFERENCE('Smith', 'Smyth')", "int 4"},
    {"DifferencePartly", "DIFFERENCE('Smith', 'Smithers')", "int 3"},
    {"DifferenceOnlyPadding", "DIFFERENCE('Smith', 'Lee')", "int 1"},
    {"DifferenceNothingInCommon", "DIFFERENCE('Bedgel', 'Manraf')", "int 0"},
    {"DifferenceOfANumber", "DIFFERENCE('a', 1)", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Sounds, Evaluates, ::testing::ValuesIn(kSounds), EvalCaseName);

// The memo is empty, so the answers are 0 or an empty text throughout; what varies is how
// arguments are checked. A width of 8 is accepted, while 7, 256 and 300 raise ExprArgRange. The
// first argument must be a memo field: a character field or a literal is error 163.
const EvalCase kMemo[] = {
    {"MemLines", "MEMLINES(NOTES)", "int 0"},
    {"MemLinesWidth", "MEMLINES(NOTES, 60)", "int 0"},
    {"MemLinesNarrowest", "MEMLINES(NOTES, 8)", "int 0"},
    {"MemLinesTooNarrow", "MEMLINES(NOTES, 7)", "int 0", ExprArgRange},
    {"MemLinesTooWide", "MEMLINES(NOTES, 256)", "int 0", ExprArgRange},
    {"MemLinesOfAString", "MEMLINES('abc')", "error 163"},
    {"MemLinesOfACharacterField", "MEMLINES(NAME)", "error 163"},
    {"MLineOnlyTheMemo", "MLINE(NOTES)", "str ''"},
    {"MLine", "MLINE(NOTES, 1)", "str ''"},
    {"MLineTooWide", "MLINE(NOTES, 1, 300)", "str ''", ExprArgRange},
    {"MLineOfAField", "MLINE(NAME, 1)", "error 163"},
    {"MLineNumberAString", "MLINE(NOTES, 'a')", "error 163"},
};
INSTANTIATE_TEST_SUITE_P(Memo, Evaluates, ::testing::ValuesIn(kMemo), EvalCaseName);

// In probe mode a field's value is blank of its full width and a memo's text is refused.
TEST_F(EvalTest, StringFunctionsInProbeMode) {
  g_eval.noRecord = g_eval.probe = true;
  // TRIM keeps all 20 blanks here, although it empties a blank text in normal evaluation. The
  // probed result therefore shows the full width the expression can reach.
  EXPECT_EQ(Eval("LEN(TRIM(NAME))"), "int 20");
  EXPECT_EQ(Eval("PROPER(NAME)"), "str '                    '");
  EXPECT_EQ(Eval("LEN(NOTES)"), "error 32");
  EXPECT_EQ(Eval("AT('a', NOTES)"), "error 32");
  // MEMLINES is not refused like LEN and AT above; it answers 0 in probe mode.
  EXPECT_EQ(Eval("MEMLINES(NOTES)"), "int 0");
  EXPECT_EQ(Eval("SOUNDEX(NAME)"), "str '0000'");
}

}  // namespace
