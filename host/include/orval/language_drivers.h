// The language drivers the engine's language-driver library ships: the names a "LANGDRIVER"
// entry may give, and the id byte (DBF header byte 29) of the tables each one reads. A table
// whose id byte no driver has is either another program's code-page mark (1..4 and 100..254:
// read with the default driver at level 25) or refused (ErrBadLanguageDriver).
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "orval/export.h"

namespace orval {

struct LanguageDriverInfo {
  std::string name;           // "VL437US0"
  std::string language;       // the language it collates for, in English
  uint16_t id = 0;            // its id byte
  uint16_t codePage = 0;      // the code page of the table's text
  uint16_t ansiCodePage = 0;  // the other code page of its OEM/ANSI translation
  bool byteOrder = false;     // collates in unsigned byte order; else by alphabet, case and accents folded
};

// In the library's order (the default driver first); needs no started Engine.
ORVAL_PUBLIC std::vector<LanguageDriverInfo> LanguageDrivers();

}  // namespace orval
