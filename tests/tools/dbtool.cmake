# Runs the real database tool as a person would, password on standard input.
estate_add_test(tst_dbtool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbtool.cpp)
add_dependencies(tst_dbtool estate-office-db)
target_compile_definitions(tst_dbtool PRIVATE DBTOOL_PATH="$<TARGET_FILE:estate-office-db>")
