# Nothing below the program includes from app/: what the layers need from it comes in through a host
# interface or lives below them (the start-up configuration is in core/runtime). Generators count
# too, as what they write is compiled into their layer.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(exceptions)
set(TOVRA_SHOW_LINES ON)
tovra_files_with_lines(offenders "#[ \t]*include[ \t]+[\"<]app/|[\"']app/[A-Za-z0-9_]+\\.h" "^app/"
    *.cpp *.h *.py *.in)
tovra_judge("include of app/ below the program" "${offenders}" "${exceptions}")
