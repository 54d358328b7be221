# Every unmangled global symbol the core library defines must be a call its header declares:
# a helper left inside an extern "C" block would otherwise become a global C symbol that any
# other library of the program can collide with.
# Usage: cmake -DNM=nm -DLIBRARY=<.a> -DHEADER=<TovraCore.h> -P check_c_symbols.cmake
execute_process(COMMAND ${NM} -g --defined-only ${LIBRARY}
                OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
file(READ ${HEADER} header)
string(REGEX MATCHALL "[^\n]+" lines "${nm_output}")
set(undeclared)
set(count 0)
foreach(line IN LISTS lines)
    # "<address> <type> <name>": strong code and data only (weak symbols are the compiler's).
    if(NOT line MATCHES "^[0-9a-fA-F]+ [TDBRG] ([^ ]+)$")
        continue()
    endif()
    set(symbol ${CMAKE_MATCH_1})
    if(symbol MATCHES "^_Z")
        continue()
    endif()
    math(EXPR count "${count} + 1")
    if(NOT header MATCHES "[^A-Za-z0-9_]${symbol}\\(")
        list(APPEND undeclared ${symbol})
    endif()
endforeach()
if(count EQUAL 0)
    message(FATAL_ERROR "no C symbols found in ${LIBRARY}: the check reads nothing")
endif()
if(undeclared)
    string(REPLACE ";" "\n  " names "${undeclared}")
    message(FATAL_ERROR "C symbols not declared in the header:\n  ${names}")
endif()
