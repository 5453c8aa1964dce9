// The options of a table creation and of adding indexes to a table: "LEVEL", "MDX BLOCK SIZE",
// "MEMO FILE BLOCK SIZE" and "LANGDRIVER", over the defaults configured under "DRIVERS",
// "VELLO", "TABLE CREATE" (and built in when none is configured).
#pragma once
#include <cstdint>

#include "abi/field_desc.h"
#include "abi/result_codes.h"

struct CreateSettings {
  uint16_t level = 5;                  // 3, 4 or 5
  uint16_t mdxBlockSize = 4096;        // bytes: a multiple of 512, 512..32768
  uint16_t memoBlockSize = 1024;       // bytes: a multiple of 64, 64..32768
  uint32_t langDriver = 0;             // the new table's language driver (0: none)
  bool ownsLangDriver = false;         // opened for this creation by a "LANGDRIVER" option
  uint8_t languageId = 0;              // its id byte
  const uint16_t* tableKey = nullptr;  // a protected table's key: its new index files are enciphered
};

enum class OptionUse : uint8_t {
  Create,      // every option; "LEVEL" is ignored for a temporary table
  AddIndexes,  // "LANGDRIVER" is refused, "MEMO FILE BLOCK SIZE" accepted and ignored
};

// Reads count options (descriptors and the value record holding their texts, each read at most
// its descriptor's length) over the configured defaults, starting from the language driver
// langDriver. ErrInvalidParameter for an unknown option name or a value out of its rule;
// ErrBadConfigValue for a text longer than any value; ErrBadLanguageDriver when the named
// language driver cannot be opened or its id does not fit a byte. On failure nothing stays open.
Result ReadCreateOptions(uint16_t count, const FieldDesc* descs, const uint8_t* record, OptionUse use, bool temporary,
                         uint32_t langDriver, CreateSettings* out);

// Closes a language driver the options opened.
void ReleaseCreateSettings(CreateSettings* settings);
