# cmake -DPROGRAM=path -DDIR=dir -DTABLE=name -DEXPECTED=file -P run_example.cmake
# Runs an example program on a table and fails unless it exits with 0 and prints what EXPECTED
# holds, byte for byte.
execute_process(COMMAND ${PROGRAM} ${DIR} ${TABLE} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
file(READ ${EXPECTED} expected)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${status}: ${err}")
endif()
if(NOT out STREQUAL expected)
  message(FATAL_ERROR "${PROGRAM} printed\n${out}\ninstead of\n${expected}")
endif()
