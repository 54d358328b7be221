# No DebugString() or ShortDebugString() reaching a log: a message's printout carries its texts,
# names and keys. The product calls neither, except where listed: a size, a kind or a field name is
# what a log line gets.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(exceptions
    "proto/fuzz/fuzz_wire_schemas.cpp|the fuzz target runs the printer over hostile input and drops the text"
    "core/model/TovraSecureFileTransferMessage.cpp|pending: its serialise failure is being mended to log kind and sizes only")

tovra_product_files(files *.cpp *.h *.c)
set(offenders)
foreach(path IN LISTS files)
    file(STRINGS ${ROOT}/${path} calls REGEX "(Short)?DebugString[ \t]*\\(")
    if(calls)
        list(APPEND offenders ${path})
    endif()
endforeach()
tovra_judge("message printout (DebugString) in product code" "${offenders}" "${exceptions}")
