// How field values are written: as text for tables and CSV, and as JSON literals. Text and
// memo values are turned into UTF-8; numbers keep at least the field's decimals and every
// digit the value has, in exponent form (1e300) when those digits would not fit the field;
// dates are YYYY-MM-DD, logicals T and F (true and false in JSON); OLE
// and binary values are hexadecimal. A blank value is empty text, or null in JSON (text and
// memo fields: an empty string).
#pragma once
#include <string>
#include <string_view>

#include "orval/cursor.h"
#include "orval/text_decoder.h"

namespace cli {

std::string ValueText(const orval::Field& field, const orval::Value& value, const orval::TextDecoder& decoder);
std::string ValueJson(const orval::Field& field, const orval::Value& value, const orval::TextDecoder& decoder);

// A JSON string of UTF-8 text.
std::string JsonQuote(std::string_view utf8);
// A CSV field (RFC 4180): quoted when it holds a comma, a quote, CR or LF, or starts or ends
// with a blank; quotes doubled.
std::string CsvQuote(std::string_view text);

}  // namespace cli
