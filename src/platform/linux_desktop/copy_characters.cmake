# Copies every folder of SOURCE (the shipped characters) into DESTINATION (the program folder);
# files that have not changed are left as they are.
file(GLOB entries LIST_DIRECTORIES true "${SOURCE}/*")
foreach(entry IN LISTS entries)
  if(IS_DIRECTORY "${entry}")
    file(COPY "${entry}" DESTINATION "${DESTINATION}")
  endif()
endforeach()
