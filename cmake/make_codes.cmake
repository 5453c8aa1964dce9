# cmake -DLIST=result_codes.h -DOUT=codes.h -P make_codes.cmake
# Writes the public enum orval::Code from the one result-code list, whose entries read
# "X(ErrName, 0xNNNN)": each code by its name without the "Err" prefix, and Ok for 0.
include(${CMAKE_CURRENT_LIST_DIR}/list_entries.cmake)
orval_list_entries(${LIST} "X\\(Err[A-Za-z0-9]+, 0x[0-9A-Fa-f]+\\)" "\n  X\\(" entries)
set(body "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "X\\(Err([A-Za-z0-9]+), (0x[0-9A-Fa-f]+)\\)" _ "${entry}")
  string(APPEND body "  ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2},\n")
endforeach()
orval_write_header(${OUT}
"// The result codes of the engine and the driver, as Status::code() gives them: every code by
// its constant's name without the \"Err\" prefix (ErrTableNotFound is Code::TableNotFound).
// Made by the build from the driver's result-code list; do not edit.
#pragma once
#include <cstdint>

namespace orval {

enum class Code : uint16_t {
  Ok = 0,
${body}};

}  // namespace orval
")
