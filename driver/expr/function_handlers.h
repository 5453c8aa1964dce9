// The handlers of the function library, by group; function_table.cpp binds them to their
// function numbers.
#pragma once

// Strings.
void FnUpper(int argCount);
void FnLower(int argCount);
void FnLtrim(int argCount);
void FnRtrim(int argCount);
void FnLeft(int argCount);
void FnRight(int argCount);
void FnSubstr(int argCount);
// Conversions.
void FnStr(int argCount);
void FnDtos(int argCount);
void FnDtoc(int argCount);
// The record of the context.
void FnRecno(int argCount);
void FnDeleted(int argCount);
