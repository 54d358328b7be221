# No DebugString() or ShortDebugString() reaching a log: a message's printout carries its texts,
# names and keys. The product calls neither, except where listed: a size, a kind or a field name is
# what a log line gets.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(exceptions
    "proto/fuzz/fuzz_wire_schemas.cpp|the fuzz target runs the printer over hostile input and drops the text")

tovra_files_with_lines(offenders "(Short)?DebugString[ \t]*\\(" "" *.cpp *.h *.c)
tovra_judge("message printout (DebugString) in product code" "${offenders}" "${exceptions}")
