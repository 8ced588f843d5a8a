# Fails when the shared library carries debug sections: a release build ships without them.
#
#   cmake -DLIBRARY=<shared library> -DOBJDUMP=<objdump> -P check_no_debug.cmake
execute_process(COMMAND ${OBJDUMP} -h ${LIBRARY} OUTPUT_VARIABLE sections RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}: ${errors}")
endif()
string(REGEX MATCHALL "[ \t]\\.debug[_a-z]*" debug "${sections}")
if(debug)
  list(JOIN debug "," names)
  message(FATAL_ERROR "${LIBRARY} carries debug sections:${names}")
endif()
message(STATUS "${LIBRARY}: no debug sections")
