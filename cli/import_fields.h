// What an import makes of its columns: field names made valid (letters, digits and "_", from a
// letter, at most 10 characters, upper case) and unique, the type and width of each field
// inferred from its values, and the values read as the field's type.
#pragma once
#include <string>
#include <vector>

#include "import_source.h"
#include "orval/cursor.h"
#include "orval/table_spec.h"

namespace cli {

// The column that marks deleted records in what orval export writes with --deleted.
constexpr char kDeletedColumn[] = "_deleted";

// Whether two field names are the same, ASCII letter case ignored.
bool SameFieldName(const std::string& a, const std::string& b);

// A valid field name for each column name, unique among them.
std::vector<std::string> FieldNamesFor(const std::vector<std::string>& columns);

// The narrowest field that holds every value of column `column`: L when each is T, F, true or
// false; D when each is a date YYYY-MM-DD; N when each is a decimal number of at most 15
// digits (no leading zeros) with the most decimals any has; else C as wide as the longest
// value, or M beyond 254 characters. A column without values is C(1). In JSON only numbers
// make N and only true and false make L; a string is text or a date.
orval::FieldSpec InferField(const std::string& name, const ImportRows& rows, size_t column);

// A date YYYY-MM-DD and a logical T, F, true or false (letter case ignored), as the inference
// takes them; false when the text is none.
bool ReadDate(const std::string& text, orval::Date* date);
bool ReadLogical(const std::string& text, bool* value);
// OLE and binary values as orval export writes them: hexadecimal.
bool ReadHex(const std::string& text, std::string* bytes);

}  // namespace cli
