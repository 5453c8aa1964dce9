// The engine's 728-byte index description of a TagSpec, as table creation and Cursor::AddIndex
// hand it to the driver.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "abi/index_keys.h"
#include "orval/status.h"
#include "orval/table_spec.h"

namespace orval::detail {

// Whether text fits a field of that many bytes with its NUL; the failure that says it does not.
bool TextFits(const std::string& text, size_t field);
Status TextTooLong(const std::string& what, const std::string& text);

// Code::InvalidParameter for a text longer than its field of the description: texts are
// refused, never cut.
Status IndexDescOf(const TagSpec& tag, uint8_t (&desc)[kIndexDescSize]);

}  // namespace orval::detail
