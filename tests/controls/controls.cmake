estate_add_test(tst_usrtext SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_usrtext.cpp LIBS estate_controls)
estate_add_test(tst_usrbar SOURCES ${CMAKE_CURRENT_LIST_DIR}/tst_usrbar.cpp LIBS estate_controls)
