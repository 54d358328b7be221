# No numbering of the design documents in build files, code or comments: their subsystem, section
# and document numbers mean nothing to a reader of the code, and go stale as the documents move.
# Say what a thing is instead. Looks at the whole tree the build reads, the tests included.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(exceptions)
set(words "[Ss]ubsystems?[ \t]+[0-9]|[Pp]art[ \t]+[0-9]+\\.[0-9]+|[Pp]iece[- ]?[0-9][0-9]")

set(TOVRA_PRODUCT_DIRS ${TOVRA_PRODUCT_DIRS} bench cmake qml scripts tests)
set(TOVRA_SHOW_LINES ON)
# tests/conventions holds the words this check looks for.
tovra_files_with_lines(offenders "${words}" "^tests/conventions/"
    *.cpp *.h *.c *.qml *.js *.py *.sh *.cmake CMakeLists.txt *.table *.proto)
foreach(path CMakeLists.txt Makefile)
    file(STRINGS ${ROOT}/${path} lines REGEX "${words}")
    if(lines)
        list(APPEND offenders ${path})
    endif()
endforeach()
tovra_judge("design-document numbering in the tree" "${offenders}" "${exceptions}")
