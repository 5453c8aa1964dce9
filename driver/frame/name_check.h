// Name checks of the dispatch table: checking and normalising file and short names (slot 13),
// the rule a table's own file name must follow so that it cannot collide with the companion
// files of another table, and name validation under a named language driver (slot 24).
#pragma once
#include <cstdint>

#include "abi/driver_object.h"

// Name kinds of slot 13.
enum NameKind : uint16_t {
  NameKindTableFile = 0,  // a file name that must also pass the table file name rule
  NameKindShort = 1,      // a short name such as a field name
  NameKindFile = 2,
  NameKindShortOther = 3,
};

// Longest short name (field names and the like).
constexpr uint16_t kMaxShortName = 10;

// The table file name rule for path, whose extension (without the dot, letter case kept) is
// ext: "DBF" and "CAT" pass; an extension that ends like a companion extension (three
// characters ending in X or T), has "_" as its second character, or is "_" fails; a
// three-character one fails when the path without its last character exists, a
// two-character one when a file matching the path plus any one character exists.
bool TableFileNameAcceptable(const char* path, const char* ext);

// Slot 13. Kinds 1 and 3 validate nameIn as a short name of the driver's identifier sets, or
// of the letters and digits of ldName when that names another language driver; nameOut may be
// null. Kinds 0 and 2 split the path, hold kind 0 to the table file name rule
// (ErrInvalidFileName), normalise the base name and write the rebuilt path to nameOut (at
// least kMaxPath + 1 bytes). Other kinds do nothing.
Result CheckName(DriverObject* driver, const char* nameIn, char* nameOut, uint16_t kind, const char* ldName);

// Slot 24: with flag 0 ErrNotSupported; otherwise the engine's validation of name under the
// language driver ldName.
Result ValidateNameLd(DriverObject* driver, const char* name, uint16_t word, const char* ldName, uint16_t flag);
