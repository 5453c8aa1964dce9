// A column's value of the cursor's current record, handed to SQLite in the column's type
// (column_map.h). Bytes that do not read as a value of the field's type (a date of month 13,
// letters in a number) are handed over as the text they are, and a date of zeros, which some
// programs write for none, as NULL.
#pragma once
#include "column_map.h"
#include "orval/cursor.h"
#include "orval/text_decoder.h"
#include "sqlite_api.h"

namespace orvalsql {

// A date in the column's form, YYYY-MM-DD; false for any other text.
bool DateOfText(std::string_view text, orval::Date* date);

// A failure to read the value is returned; SQLite's result is then left unset.
orval::Status ResultColumn(sqlite3_context* context, orval::Cursor& cursor, const Column& column,
                           const orval::TextDecoder& decoder);

}  // namespace orvalsql
