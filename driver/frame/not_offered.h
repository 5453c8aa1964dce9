// The answer of an operation-table slot whose operation the driver does not offer: whatever
// the object and the arguments, NotOffered answers ErrNotSupported, and NotOffered<code> any
// other fixed code. One template serves every operation table (dispatch table, cursor adapter,
// table cursor, memo file, file object); the slot's type picks its parameters.
#pragma once
#include "abi/result_codes.h"

template <Result Code = ErrNotSupported, typename Object, typename... Args>
Result NotOffered(Object*, Args...) {
  return Code;
}
