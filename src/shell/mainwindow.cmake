# The main window with its menus and system commands, and the About box.
target_sources(estate_windows PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/AccessRules.cpp
  ${CMAKE_CURRENT_LIST_DIR}/DatabaseBackup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/EstatePicture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/frmAbout.cpp
  ${CMAKE_CURRENT_LIST_DIR}/mdiFrm.cpp)
# The About box shows the version the project is built as.
set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/frmAbout.cpp APPEND PROPERTY
  COMPILE_DEFINITIONS ESTATE_VERSION="${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR}.${PROJECT_VERSION_PATCH}")
