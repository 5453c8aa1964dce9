// GoogleTest prints result codes and expression errors by their names ("ErrEndOfTable",
// "ExprMissingClose") in failure messages.
#pragma once
#include <ostream>

#include "orval/expr_errors.h"
#include "orval/status.h"

namespace orval {

inline void PrintTo(Code code, std::ostream* os) { *os << Status(code).name(); }

inline void PrintTo(ExprError error, std::ostream* os) {
  const char* name = ExprErrorName(error);
  *os << (name ? name : "expression error " + std::to_string(static_cast<unsigned>(error)));
}

}  // namespace orval
