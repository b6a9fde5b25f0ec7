# The validated text field and the record-edit toolbar.
add_library(estate_controls STATIC
  ${CMAKE_CURRENT_LIST_DIR}/UsrText.cpp
  ${CMAKE_CURRENT_LIST_DIR}/usrBar.cpp)
target_include_directories(estate_controls PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(estate_controls PUBLIC estate_shell_common)
