target_sources(estate_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/frmLogin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LoginCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeyPicture.cpp)
