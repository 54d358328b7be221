# Build helpers shared by every folder.

find_program(TOVRA_CCACHE ccache)
if(TOVRA_CCACHE)
    # pch_defines/time_macros: ccache would otherwise refuse to cache units that use the PCH.
    set(_launcher ${CMAKE_COMMAND} -E env
        "CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime"
        ${TOVRA_CCACHE})
    set(CMAKE_C_COMPILER_LAUNCHER ${_launcher})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${_launcher})
endif()

set(TOVRA_SANITIZER_ENV "")
set(TOVRA_TIME_SCALE 1) # factor of the tests' time limits
if(SANITIZE)
    set(TOVRA_TIME_SCALE 4)
    string(REPLACE ";" "," _san "${SANITIZE}")
    add_compile_options(-fsanitize=${_san} -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_san})
    # Test environment of a sanitizer build: Qt's own leaks are suppressed (nothing of ours may go
    # in that file), and an undefined-behaviour report prints its stack before it stops the test.
    set(TOVRA_SANITIZER_ENV
        "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/lsan-qt.supp:print_suppressions=0"
        "UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1")
    if("thread" IN_LIST SANITIZE)
        # Races inside the uninstrumented Qt's own threads are suppressed (nothing of ours).
        list(APPEND TOVRA_SANITIZER_ENV
            "TSAN_OPTIONS=halt_on_error=1:suppressions=${PROJECT_SOURCE_DIR}/tests/sanitizer/tsan-qt.supp")
    endif()
endif()

# A fuzzing tree (-DTOVRA_FUZZ=ON with clang): every library carries libFuzzer's coverage and the
# sanitizers, float-to-integer overflow included (gcc has no such check in its set).
if(TOVRA_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    set(_fuzz_san address,undefined,float-cast-overflow)
    add_compile_options(-fsanitize=fuzzer-no-link,${_fuzz_san} -fno-sanitize-recover=all
                        -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${_fuzz_san})
endif()

# tovra_host_tool(<target>): a program that runs during the build (asset renderer, generators) is
# built without the sanitizers: it is not under test, and LeakSanitizer would stop the build on
# leaks inside Qt.
function(tovra_host_tool target)
    foreach(prop COMPILE_OPTIONS LINK_OPTIONS)
        get_target_property(opts ${target} ${prop})
        if(opts)
            list(FILTER opts EXCLUDE REGEX "^-f(no-)?sanitize")
            set_target_properties(${target} PROPERTIES ${prop} "${opts}")
        endif()
    endforeach()
endfunction()

# tovra_qt_library(<name> [SOURCES ...] [GLOB] LIBS ...)
# A static library named after its folder. GLOB takes every .cpp/.h of the folder, so people working
# side by side in one folder do not edit one source list.
function(tovra_qt_library name)
    cmake_parse_arguments(A "GLOB" "" "SOURCES;LIBS;PUBLIC_LIBS" ${ARGN})
    set(srcs ${A_SOURCES})
    if(A_GLOB)
        file(GLOB globbed CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp
             ${CMAKE_CURRENT_SOURCE_DIR}/*.h ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
        list(APPEND srcs ${globbed})
    endif()
    add_library(${name} STATIC ${srcs})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    target_link_libraries(${name} PUBLIC Qt5::Core ${A_PUBLIC_LIBS} PRIVATE ${A_LIBS})
    tovra_use_qt_pch(${name})
endfunction()

function(tovra_use_qt_pch target)
    if(TOVRA_PCH)
        target_precompile_headers(${target} PRIVATE
            $<$<COMPILE_LANGUAGE:CXX>:<QtCore/QObject$<ANGLE-R>>
            $<$<COMPILE_LANGUAGE:CXX>:<QtCore/QString$<ANGLE-R>>
            $<$<COMPILE_LANGUAGE:CXX>:<QtCore/QByteArray$<ANGLE-R>>
            $<$<COMPILE_LANGUAGE:CXX>:<QtCore/QVariant$<ANGLE-R>>
            $<$<COMPILE_LANGUAGE:CXX>:<QtCore/QList$<ANGLE-R>>
            $<$<COMPILE_LANGUAGE:CXX>:<QtCore/QHash$<ANGLE-R>>)
    endif()
endfunction()

# tovra_add_test(<name> SOURCES ... [LIBS ...])
# A Qt Test executable registered with CTest, run offscreen.
function(tovra_add_test name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE Qt5::Test ${A_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(asan detect_leaks=1)
    if(SANITIZE AND A_LIBS MATCHES "Qt5::(Gui|Widgets|Quick)|(^|;)(ui|app|qml)(;|$)")
        # Full stacks, so that the suppression of Qt's platform start-up leak can match. A test
        # whose main starts no QGuiApplication never starts the platform, and full stacks on every
        # allocation would make it many times slower than the time factor allows.
        set(starts_platform TRUE)
        foreach(src IN LISTS A_SOURCES)
            get_filename_component(path ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
            if(path MATCHES "\\.cpp$" AND EXISTS ${path})
                file(STRINGS ${path} guiless REGEX "^QTEST_(GUILESS|APPLESS)_MAIN")
                if(guiless)
                    set(starts_platform FALSE)
                endif()
            endif()
        endforeach()
        if(starts_platform)
            string(APPEND asan ":fast_unwind_on_malloc=0")
        endif()
    endif()
    set(env QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software ASAN_OPTIONS=${asan}
        ${TOVRA_SANITIZER_ENV})
    # A sanitizer build runs several times slower: its time limits (CTest's, and Qt Test's own per
    # test function) grow by the same factor rather than the tests doing less.
    math(EXPR limit "300 * ${TOVRA_TIME_SCALE}")
    math(EXPR function_limit_ms "${limit} * 1000")
    list(APPEND env QTEST_FUNCTION_TIMEOUT=${function_limit_ms} TOVRA_TIME_SCALE=${TOVRA_TIME_SCALE})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" TIMEOUT ${limit})
endfunction()

# tovra_add_tests_in_folder(LIBS ...): one test per tst_*.cpp beside the calling CMakeLists.txt.
function(tovra_add_tests_in_folder)
    cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
    file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
    foreach(src IN LISTS tests)
        get_filename_component(name ${src} NAME_WE)
        tovra_add_test(${name} SOURCES ${src} LIBS ${A_LIBS})
    endforeach()
endfunction()

# tovra_add_c_test(<name> SOURCES ... [LIBS ...]): a plain C test; exit code 0 passes.
function(tovra_add_c_test name)
    cmake_parse_arguments(A "" "" "SOURCES;LIBS" ${ARGN})
    add_executable(${name} ${A_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(${name} PRIVATE ${A_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set(env ASAN_OPTIONS=detect_leaks=1 ${TOVRA_SANITIZER_ENV})
    math(EXPR limit "300 * ${TOVRA_TIME_SCALE}")
    set_tests_properties(${name} PROPERTIES TIMEOUT ${limit} ENVIRONMENT "${env}")
endfunction()
