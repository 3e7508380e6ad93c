# Copies every folder of SOURCE (the shipped characters) into DESTINATION (the program folder).
file(GLOB entries LIST_DIRECTORIES true "${SOURCE}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    get_filename_component(name "${entry}" NAME)
    file(COPY "${entry}" DESTINATION "${DESTINATION}")
  endif()
endforeach()
