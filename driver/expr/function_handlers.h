// The handlers of the function library, by group and file; function_table.cpp binds them to
// their function numbers. Each pops its arguments (the last one on top) and pushes one result.
#pragma once

// Strings (function_string.cpp, function_fill.cpp, function_search.cpp,
// function_character.cpp, function_soundex.cpp, function_memo.cpp).
void FnUpper(int argCount);
void FnLower(int argCount);
void FnProper(int argCount);
void FnLtrim(int argCount);
void FnRtrim(int argCount);
void FnLeft(int argCount);
void FnRight(int argCount);
void FnSubstr(int argCount);
void FnStuff(int argCount);
void FnReplicate(int argCount);
void FnSpace(int argCount);
void FnCenter(int argCount);
void FnAt(int argCount);
void FnRat(int argCount);
void FnLike(int argCount);
void FnLen(int argCount);
void FnAsc(int argCount);
void FnChr(int argCount);
void FnIsAlpha(int argCount);
void FnIsLower(int argCount);
void FnIsUpper(int argCount);
void FnAnsi(int argCount);
void FnOem(int argCount);
void FnSoundex(int argCount);
void FnDifference(int argCount);
void FnMemLines(int argCount);
void FnMLine(int argCount);
// Numbers (function_number.cpp, function_trig.cpp, function_finance.cpp, function_bits.cpp).
void FnAbs(int argCount);
void FnCeiling(int argCount);
void FnFloor(int argCount);
void FnInt(int argCount);
void FnRound(int argCount);
void FnMod(int argCount);
void FnSign(int argCount);
void FnSqrt(int argCount);
void FnExp(int argCount);
void FnLog(int argCount);
void FnLog10(int argCount);
void FnFixed(int argCount);
void FnFloat(int argCount);
void FnRandom(int argCount);
void FnPi(int argCount);
void FnSin(int argCount);
void FnCos(int argCount);
void FnTan(int argCount);
void FnAsin(int argCount);
void FnAcos(int argCount);
void FnAtan(int argCount);
void FnAtn2(int argCount);
void FnDtor(int argCount);
void FnRtod(int argCount);
void FnFv(int argCount);
void FnPv(int argCount);
void FnPayment(int argCount);
void FnBitAnd(int argCount);
void FnBitOr(int argCount);
void FnBitXor(int argCount);
void FnBitLShift(int argCount);
void FnBitRShift(int argCount);
void FnBitSet(int argCount);
void FnHtoi(int argCount);
void FnItoh(int argCount);
// Conversions (function_convert.cpp).
void FnStr(int argCount);
void FnVal(int argCount);
void FnLenNum(int argCount);
void FnCtod(int argCount);
void FnDtoc(int argCount);
void FnDtos(int argCount);
// Dates and times (function_date.cpp, function_time.cpp).
void FnDate(int argCount);
void FnDay(int argCount);
void FnMonth(int argCount);
void FnYear(int argCount);
void FnDow(int argCount);
void FnTime(int argCount);
void FnSeconds(int argCount);
void FnElapsed(int argCount);
// The record of the context and the environment (function_record.cpp,
// function_environment.cpp).
void FnRecno(int argCount);
void FnDeleted(int argCount);
void FnFieldCount(int argCount);
void FnField(int argCount);
void FnRecSize(int argCount);
void FnDbf(int argCount);
void FnDatabase(int argCount);
void FnId(int argCount);
void FnOs(int argCount);
void FnVersion(int argCount);
// Choices and tests (function_choice.cpp, function_blank.cpp).
void FnMax(int argCount);
void FnMin(int argCount);
void FnIsBlank(int argCount);
void FnEmpty(int argCount);
