# No QSqlQuery outside core/store and core/model: the store owns the connection, its lock and its
# transactions; everything above asks the store or the model for rows.
include(${CMAKE_CURRENT_LIST_DIR}/conventions.cmake)
set(exceptions
    "ui/models/TovraSearchThread.h|the search keeps one query open across its pages under the database lock, to move into the model with a paging reader"
    "ui/models/TovraSearchThread.cpp|as its header")

tovra_files_with_lines(offenders "QSqlQuery" "^core/(store|model)/" *.cpp *.h)
tovra_judge("QSqlQuery outside the store and the model" "${offenders}" "${exceptions}")
