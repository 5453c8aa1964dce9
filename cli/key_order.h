// Reading a table in key order from the command line, as list and seek share it: --tag NAME
// (a tag of the production index) or --index FILE (an NDX file, or an MDX file with --tag),
// and keys given as text: text for character tags, numbers for numeric tags, YYYY-MM-DD for
// date tags.
#pragma once
#include <string>
#include <vector>

#include "options.h"
#include "orval/cursor.h"

namespace cli {

std::vector<OptionSpec> KeyOrderSpecs();

// The path an --index FILE names, relative to the current directory.
std::string IndexFilePath(const std::string& file);

// Whether --tag or --index was given.
bool WantsKeyOrder(const Options& options);

// Puts the cursor into the order --tag and --index name. False after printing the command's
// failure.
bool ApplyKeyOrder(const char* command, const Options& options, orval::Cursor& cursor);

// Opens every file --index names on the cursor, so that its keys follow the records the
// cursor writes, and leaves the cursor in record order. False after printing the command's
// failure.
bool OpenIndexFiles(const char* command, const Options& options, orval::Cursor& cursor);

// The key text as a value of the active order's key type; false with *error set for a text
// that is no number or date where the order wants one.
bool ParseKey(const std::string& text, const orval::OrderInfo& order, orval::KeyValue* key, std::string* error);

// Character keys match the keys that begin with them; other keys match whole.
inline bool MatchesPrefix(const orval::OrderInfo& order) { return order.keyType == 0x201; }

}  // namespace cli
