# No class over 1,200 lines across its header and its files: past ~1,000 a class gets a
# collaborator split out, and more .cpp files for one class is not a split. A class is a header
# Name.h that defines class or struct Name; its files are Name.cpp and every Name<More>.cpp beside it
# that has no header of its own. Files a generator writes ("Written by" on their first line) are
# left out: their table is what one edits. Folders whose classes were split by feature are held to
# a tighter limit, for their own classes and those of their subfolders.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(limit 1200)
if(LIMIT)
    set(limit ${LIMIT})
endif()
# One "<folder>|<lines>" entry per folder.
set(folder_limits
    "app|1000"
)
set(exceptions
    "ui/front/tovraQuickMain.h|pending: the front end is being split by feature"
    "core/api/TovraSession.h|pending: its key-pair SQL moves into the store, its core calls to adapters"
    "core/api/EnvironmentMgr.h|pending: its properties come from a table and a generator"
    "core/control/TovraSecureRoomMgr.h|pending: room recovery becomes a collaborator of its own"
    "core/model/TovraMessage.h|pending: its storage rows move out beside TovraMessageRow"
    "core/transport/TovraSwitchboardThread.h|pending: its frame handlers move out with the shared worker base")

tovra_product_files(headers *.h)
tovra_product_files(sources *.cpp)
set(offenders)
foreach(header IN LISTS headers)
    get_filename_component(dir ${header} DIRECTORY)
    get_filename_component(name ${header} NAME_WE)
    file(STRINGS ${ROOT}/${header} defines
         REGEX "^[ \t]*(class|struct)[ \t]+${name}([ \t]+final)?[ \t]*(:[^:]|\{|$)")
    if(NOT defines)
        continue()
    endif()
    set(files ${header})
    foreach(source IN LISTS sources)
        get_filename_component(sourceDir ${source} DIRECTORY)
        get_filename_component(base ${source} NAME_WE)
        if(NOT sourceDir STREQUAL dir)
            continue()
        endif()
        if(base STREQUAL name)
            list(APPEND files ${source})
        elseif(NOT EXISTS ${ROOT}/${dir}/${base}.h)
            set(members)
            if(NOT base MATCHES "^${name}")
                file(STRINGS ${ROOT}/${source} members LIMIT_COUNT 1
                     REGEX "^(${name}|[^ \t/#].*[ \t*&]${name})::~?[A-Za-z_]+[ \t]*\\(")
            endif()
            if(base MATCHES "^${name}" OR members)
                list(APPEND files ${source})
            endif()
        endif()
    endforeach()
    set(total 0)
    foreach(file IN LISTS files)
        file(STRINGS ${ROOT}/${file} first LIMIT_COUNT 1)
        if(first MATCHES "^// Written by ")
            continue()
        endif()
        tovra_line_count(count ${file})
        math(EXPR total "${total} + ${count}")
    endforeach()
    set(header_limit ${limit})
    foreach(entry IN LISTS folder_limits)
        string(REGEX REPLACE "\\|.*" "" folder "${entry}")
        string(REGEX REPLACE ".*\\|" "" lines "${entry}")
        if((dir STREQUAL folder OR dir MATCHES "^${folder}/") AND lines LESS header_limit)
            set(header_limit ${lines})
        endif()
    endforeach()
    if(total GREATER header_limit)
        list(APPEND offenders ${header})
        message(STATUS "${header}: ${total} lines (limit ${header_limit})")
    endif()
endforeach()
tovra_judge("class over its folder's line limit across its header and files" "${offenders}"
    "${exceptions}")
