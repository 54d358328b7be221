# Shared by the convention checks (run with cmake -DROOT=<source dir> -P <check>.cmake).
# The product's own code: tests and benchmarks reach into the layers on purpose and are not scanned.
cmake_minimum_required(VERSION 3.16)
set(TOVRA_PRODUCT_DIRS app calls core crypto migrator platform proto signin transfer ui)

# tovra_product_files(<out> <pattern>...): product files matching the patterns, relative to ROOT.
function(tovra_product_files out)
    set(files)
    foreach(dir IN LISTS TOVRA_PRODUCT_DIRS)
        foreach(pattern IN LISTS ARGN)
            file(GLOB_RECURSE found RELATIVE ${ROOT} ${ROOT}/${dir}/${pattern})
            list(APPEND files ${found})
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES files)
    list(SORT files)
    set(${out} ${files} PARENT_SCOPE)
endfunction()

# tovra_judge(<what> <offenders> <exceptions>): fails on an offender the exceptions do not name.
# An exception is "<name>|<reason>", with no semicolon in the reason (it would split the entry).
# One whose reason begins with "pending" waits for work in flight elsewhere and only draws a note
# once it is no longer needed; any other that matches nothing is stale and fails, so that the list
# never outlives its reasons.
function(tovra_judge what offenders exceptions)
    set(excused)
    set(stale)
    foreach(entry IN LISTS exceptions)
        string(REGEX REPLACE "\\|.*" "" name "${entry}")
        string(REGEX REPLACE "^[^|]*\\|[ ]*" "" reason "${entry}")
        list(APPEND excused ${name})
        if(NOT name IN_LIST offenders)
            if(reason MATCHES "^pending")
                message(STATUS "exception no longer needed, remove it: ${name}")
            else()
                list(APPEND stale ${name})
            endif()
        endif()
    endforeach()
    set(bad)
    foreach(name IN LISTS offenders)
        if(NOT name IN_LIST excused)
            list(APPEND bad ${name})
        endif()
    endforeach()
    if(bad)
        string(REPLACE ";" "\n  " text "${bad}")
        message(FATAL_ERROR "${what}:\n  ${text}")
    endif()
    if(stale)
        string(REPLACE ";" "\n  " text "${stale}")
        message(FATAL_ERROR "exception that excuses nothing (remove it): ${what}:\n  ${text}")
    endif()
    list(LENGTH offenders count)
    message(STATUS "${what}: none beyond the ${count} listed exceptions")
endfunction()

# tovra_line_count(<out> <file>): lines of a file relative to ROOT.
function(tovra_line_count out path)
    file(READ ${ROOT}/${path} text)
    string(REGEX MATCHALL "\n" newlines "${text}")
    list(LENGTH newlines count)
    set(${out} ${count} PARENT_SCOPE)
endfunction()
