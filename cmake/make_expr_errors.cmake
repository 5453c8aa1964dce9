# cmake -DLIST=expr_error.h -DOUT=expr_errors.h -P make_expr_errors.cmake
# Writes the public enum orval::ExprError and its names from the expression engine's error
# list, whose entries read "  ExprName = N,": each error by its name without the "Expr" prefix.
file(READ ${LIST} text)
string(REGEX MATCHALL "\n  Expr[A-Za-z0-9]+ = [0-9]+," entries "${text}")
string(REGEX MATCHALL "\n  Expr[A-Za-z0-9]+ =" all "${text}")
list(LENGTH entries count)
list(LENGTH all listed)
if(count EQUAL 0 OR NOT count EQUAL listed)
  message(FATAL_ERROR "${LIST}: ${listed} entries, of which ${count} read as ExprName = N")
endif()
set(values "")
set(names "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "Expr([A-Za-z0-9]+) = ([0-9]+)" _ "${entry}")
  string(APPEND values "  ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2},\n")
  string(APPEND names "    case ExprError::${CMAKE_MATCH_1}: return \"Expr${CMAKE_MATCH_1}\";\n")
endforeach()
file(WRITE ${OUT}.tmp
"// The expression engine's errors, as CompileFailure gives them: every error by its constant's
// name without the \"Expr\" prefix (ExprMissingClose is ExprError::MissingClose).
// Made by the build from the expression engine's error list; do not edit.
#pragma once
#include <cstdint>

namespace orval {

enum class ExprError : uint16_t {
${values}};

// The expression engine's name of an error (\"ExprMissingClose\"), or null for a number it does
// not name.
constexpr const char* ExprErrorName(ExprError error) {
  switch (error) {
${names}  }
  return nullptr;
}

}  // namespace orval
")
# Unchanged output keeps its time stamp, so that nothing is rebuilt for it.
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
