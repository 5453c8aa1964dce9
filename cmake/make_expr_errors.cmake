# cmake -DLIST=expr_error.h -DOUT=expr_errors.h -P make_expr_errors.cmake
# Writes the public enum orval::ExprError and its names from the expression engine's error
# list, whose entries read "  ExprName = N,": each error by its name without the "Expr" prefix.
include(${CMAKE_CURRENT_LIST_DIR}/list_entries.cmake)
orval_list_entries(${LIST} "\n  Expr[A-Za-z0-9]+ = [0-9]+," "\n  Expr[A-Za-z0-9]+ =" entries)
set(values "")
set(names "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "Expr([A-Za-z0-9]+) = ([0-9]+)" _ "${entry}")
  string(APPEND values "  ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2},\n")
  string(APPEND names "    case ExprError::${CMAKE_MATCH_1}: return \"Expr${CMAKE_MATCH_1}\";\n")
endforeach()
orval_write_header(${OUT}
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
