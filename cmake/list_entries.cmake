# Helpers of the scripts that make public headers from the lists the driver and the engine share.

# orval_list_entries(FILE ENTRY_REGEX LINE_REGEX OUT): the entries of FILE that match ENTRY_REGEX,
# in order. LINE_REGEX matches the start of every entry line, so that an entry written in
# another form stops the build instead of going missing.
function(orval_list_entries file entry_regex line_regex out)
  file(READ ${file} text)
  string(REGEX MATCHALL "${entry_regex}" entries "${text}")
  string(REGEX MATCHALL "${line_regex}" lines "${text}")
  list(LENGTH entries count)
  list(LENGTH lines listed)
  if(count EQUAL 0 OR NOT count EQUAL listed)
    message(FATAL_ERROR "${file}: ${listed} entries, of which ${count} are in the form the build reads")
  endif()
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

# orval_write_header(OUT TEXT): writes TEXT to OUT unless OUT holds it already, so that an
# unchanged header keeps its time stamp and nothing is rebuilt for it.
function(orval_write_header out text)
  file(WRITE ${out}.tmp "${text}")
  file(COPY_FILE ${out}.tmp ${out} ONLY_IF_DIFFERENT)
  file(REMOVE ${out}.tmp)
endfunction()
