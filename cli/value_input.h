// Values as people type them for a field, set on a record to be written: text; numbers with
// an optional sign and decimal point (no more decimals than the field has, unless they are
// zeros); dates as YYYY-MM-DD; logicals as T, F, Y, N, true or false (letter case ignored); an
// empty value for blank; and for a memo, OLE or binary field "@PATH", the value read from that
// file (a memo's as UTF-8 text). A value that does not fit its field is refused with a Status
// that names the field and the value, and the record is left as it was.
#pragma once
#include <string>
#include <string_view>

#include "orval/record.h"

namespace cli {

orval::Status SetTypedValue(orval::Record* record, const orval::Field& field, std::string_view text);

// "FIELD=VALUE" split at its first '='; false when there is none or the name is empty.
bool SplitAssignment(std::string_view argument, std::string* field, std::string* value);

}  // namespace cli
