estate_add_test(tst_grid SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_grid.cpp)
