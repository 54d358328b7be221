# No class over 1,200 lines across its header and its files (1,000 in the folders listed in
# folder_limits): past ~1,000 a class gets a collaborator split out, and more .cpp files for one
# class is not a split. A class is a header
# Name.h that defines class or struct Name; its files are Name.cpp and every Name<More>.cpp beside it
# that has no header of its own. Files a generator writes ("Written by" on their first line) are
# left out: their table is what one edits.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(limit 1200)
if(LIMIT)
    set(limit ${LIMIT})
endif()
# "<folder>|<lines>": the limit of the classes below a folder, one folder a line.
set(folder_limits
    "app|1000"
    "ui/front|1000")
set(exceptions
    "core/api/TovraSession.h|pending: its key-pair SQL moves into the store, its core calls to adapters"
    "core/api/EnvironmentMgr.h|pending: its properties come from a table and a generator"
    "core/control/TovraSecureRoomMgr.h|pending: room recovery becomes a collaborator of its own"
    "core/model/TovraMessage.h|pending: its storage rows move out beside TovraMessageRow")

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
    set(headerLimit ${limit})
    foreach(entry IN LISTS folder_limits)
        string(REGEX REPLACE "\\|.*" "" folder "${entry}")
        string(REGEX REPLACE "^[^|]*\\|" "" folderLimit "${entry}")
        if(header MATCHES "^${folder}/")
            set(headerLimit ${folderLimit})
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
    if(total GREATER headerLimit)
        list(APPEND offenders ${header})
        message(STATUS "${header}: ${total} lines (limit ${headerLimit})")
    endif()
endforeach()
tovra_judge("class over its line limit across its header and files" "${offenders}" "${exceptions}")
