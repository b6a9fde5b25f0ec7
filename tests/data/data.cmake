estate_add_test(tst_recordset SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_recordset.cpp)
estate_add_test(tst_gateway SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_gateway.cpp)

# Writes rows through the gateway from a process of its own, for the test of several workstations.
add_executable(concurrent_writer ${CMAKE_CURRENT_LIST_DIR}/concurrent_writer.cpp)
target_link_libraries(concurrent_writer PRIVATE estate_data)
add_dependencies(tst_gateway concurrent_writer)
target_compile_definitions(tst_gateway PRIVATE WRITER_PATH="$<TARGET_FILE:concurrent_writer>")
