# The judge and the class-size rule against made-up cases, each in a cmake run of its own (a
# failing check ends its run): run with cmake -DWORK=<scratch dir> -P judge_cases.cmake.
cmake_minimum_required(VERSION 3.16)
set(here ${CMAKE_CURRENT_LIST_DIR})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(failures)

# expect(<name> <passes: TRUE|FALSE> <script>): runs the script and compares its outcome.
function(expect name passes script)
    execute_process(COMMAND ${CMAKE_COMMAND} ${ARGN} -P ${script} RESULT_VARIABLE rc
                    OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(passes AND NOT rc EQUAL 0)
        set(failures "${failures}\n  ${name}: failed, expected to pass:\n${out}" PARENT_SCOPE)
    elseif(NOT passes AND rc EQUAL 0)
        set(failures "${failures}\n  ${name}: passed, expected to fail:\n${out}" PARENT_SCOPE)
    endif()
endfunction()

# judge(<name> <passes> <offenders> <exceptions>)
function(judge name passes offenders exceptions)
    set(script ${WORK}/judge_${name}.cmake)
    file(WRITE ${script} "include(${here}/conventions.cmake)\n"
                         "tovra_judge(\"${name}\" \"${offenders}\" \"${exceptions}\")\n")
    expect(${name} ${passes} ${script})
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

judge(clean TRUE "" "")
judge(unexcused FALSE "core/A.h" "")
judge(lasting_reason TRUE "core/A.h" "core/A.h|a reason that stays true")
judge(pending_reason FALSE "core/A.h" "core/A.h|pending: its rows move out")
judge(no_reason FALSE "core/A.h" "core/A.h")
judge(empty_reason FALSE "core/A.h" "core/A.h| ")
judge(stale FALSE "" "core/A.h|a reason that stays true")
judge(stale_pending FALSE "" "core/A.h|pending: its rows move out")

# size(<name> <passes> <file>=<lines>...): a made-up tree with class TovraBig in core/big/.
function(size name passes)
    set(root ${WORK}/size_${name})
    foreach(entry IN LISTS ARGN)
        string(REGEX REPLACE "=.*" "" file "${entry}")
        string(REGEX REPLACE ".*=" "" lines "${entry}")
        set(text "")
        if(file STREQUAL "TovraBig.h")
            set(text "class TovraBig\n{\n")
        elseif(file MATCHES "\\.h$")
            string(REGEX REPLACE "\\.h$" "" other "${file}")
            set(text "class ${other}\n{\n")
        endif()
        string(REPEAT "int x;\n" ${lines} body)
        file(WRITE ${root}/core/big/${file} "${text}${body}")
    endforeach()
    expect(${name} ${passes} ${here}/check_class_size.cmake -DROOT=${root})
    set(failures "${failures}" PARENT_SCOPE)
endfunction()

size(under_limit TRUE "TovraBig.h=300" "TovraBig.cpp=800")
size(over_limit FALSE "TovraBig.h=300" "TovraBig.cpp=1000")
# More files for one class are still that class.
size(spread_over_files FALSE "TovraBig.h=300" "TovraBig.cpp=500" "TovraBigMore.cpp=500")
# A collaborator with a header of its own is a class of its own.
size(collaborator TRUE "TovraBig.h=300" "TovraBig.cpp=500" "TovraBigRows.h=20"
     "TovraBigRows.cpp=500")

if(failures)
    message(FATAL_ERROR "convention judge cases:${failures}")
endif()
message(STATUS "convention judge cases: all as expected")
