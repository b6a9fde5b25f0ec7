# Runs the real database tool as a person would, password on standard input.
estate_add_test(tst_dbtool SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_dbtool.cpp)
add_dependencies(tst_dbtool estate-office-db)
target_compile_definitions(tst_dbtool PRIVATE DBTOOL_PATH="$<TARGET_FILE:estate-office-db>"
  LEGACY_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/legacy/Data.mdb")

# The import of an old installation's database, called as the desktop program will call it.
estate_add_test(tst_legacyimport SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_legacyimport.cpp
  LIBS estate_dbtool estate_windows)
target_compile_definitions(tst_legacyimport PRIVATE
  LEGACY_FIXTURE="${PROJECT_SOURCE_DIR}/tests/fixtures/legacy/Data.mdb")
