// File extensions of a table's files (dispatch slot 4) and the rule that names a table's memo
// and production index files after the table's own extension: "DBF" gives "DBT" and "MDX";
// any other extension takes the letter T (memo) or X (index) as its third character.
#pragma once
#include <cstdint>

#include "abi/driver_object.h"

// Room for an extension of up to three characters and its NUL.
constexpr uint16_t kExtensionSize = 4;

// The companion extension (letter 'T' for the memo file, 'X' for the production index) of a
// table whose data file has the extension dataExt (without the dot). "DBF" in any letter case
// gives "DBT" or "MDX"; "" gives "__T"; "Q" gives "Q_T"; "AB" gives "ABT"; "ABC" gives "ABT";
// four or more characters are kept. Writes at most max(kExtensionSize, strlen(dataExt) + 1)
// bytes to out; out may be dataExt itself.
void CompanionExtension(const char* dataExt, char letter, char* out);

// Slot 4: for file kind 1 (data), 2 (index) or 3 (memo) sets the kind code (1, 2, 8) and turns
// ext, the table's data extension, into the extension of that kind's file; an empty ext or
// "DBF" gives the kind's default ("DBF", "MDX", "DBT"). Another kind gives ErrInvalidType.
Result GetExtension(DriverObject* driver, uint16_t fileKind, uint16_t* kindCode, char* ext);
