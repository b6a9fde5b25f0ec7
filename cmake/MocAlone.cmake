# moc spends about a second on each file reading the Qt headers it includes, only to find nothing
# it needs there: our classes declare their signals, slots and properties in their own files, and
# none of them depends on a macro from a header (no #if around a slot). Run without the include
# folders, moc gives the very same output in a fiftieth of the time, which is a fifth of a cold
# build on two cores. A class that one day needs a header's macro to be read right must not be
# added without checking its moc output both ways.
get_target_property(ESTATE_QT_MOC Qt6::moc LOCATION)
configure_file(${CMAKE_CURRENT_LIST_DIR}/moc-alone.in ${CMAKE_BINARY_DIR}/moc-alone @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Every target of a folder and the folders below it that runs moc runs it this way.
function(estate_moc_alone folder)
  get_property(targets DIRECTORY ${folder} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      set_target_properties(${target} PROPERTIES AUTOMOC_EXECUTABLE ${CMAKE_BINARY_DIR}/moc-alone)
    endif()
  endforeach()
  get_property(folders DIRECTORY ${folder} PROPERTY SUBDIRECTORIES)
  foreach(below IN LISTS folders)
    estate_moc_alone(${below})
  endforeach()
endfunction()
