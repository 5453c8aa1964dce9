# cmake -DLIST=result_codes.h -DOUT=codes.h -P make_codes.cmake
# Writes the public enum orval::Code from the one result-code list, whose entries read
# "X(ErrName, 0xNNNN)": each code by its name without the "Err" prefix, and Ok for 0.
file(READ ${LIST} text)
string(REGEX MATCHALL "X\\(Err[A-Za-z0-9]+, 0x[0-9A-Fa-f]+\\)" entries "${text}")
string(REGEX MATCHALL "\n  X\\(" all "${text}")
list(LENGTH entries count)
list(LENGTH all listed)
if(count EQUAL 0 OR NOT count EQUAL listed)
  message(FATAL_ERROR "${LIST}: ${listed} entries, of which ${count} read as X(ErrName, 0xNNNN)")
endif()
set(body "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "X\\(Err([A-Za-z0-9]+), (0x[0-9A-Fa-f]+)\\)" _ "${entry}")
  string(APPEND body "  ${CMAKE_MATCH_1} = ${CMAKE_MATCH_2},\n")
endforeach()
file(WRITE ${OUT}.tmp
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
# Unchanged output keeps its time stamp, so that nothing is rebuilt for it.
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.tmp)
