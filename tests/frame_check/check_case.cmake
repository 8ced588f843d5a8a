# Runs the stack frame check on a library whose function takes_frame has BYTES bytes of locals,
# and fails unless the check judges it right: over LIMIT it must fail and name takes_frame, under
# it pass. Either way the frame it counts must be BYTES and a little more (saved registers,
# alignment, the callee's 32 bytes on Windows), so that a step counted twice or read in the wrong
# base fails too.
#
#   cmake -DCHECK=<check_frames.cmake> -DLIBRARY=<library> -DOBJDUMP=<objdump> -DBYTES=<n>
#         -DLIMIT=<n> -P check_case.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DLIBRARY=${LIBRARY} -DOBJDUMP=${OBJDUMP} -DLIMIT=${LIMIT} -P ${CHECK}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(BYTES GREATER LIMIT)
  if(result EQUAL 0)
    message(FATAL_ERROR "the check passed a frame of ${BYTES} bytes over the limit of ${LIMIT}:\n${output}")
  endif()
  set(report "\n +takes_frame: ([0-9]+) bytes")
else()
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "the check failed a library whose frames are under the limit of ${LIMIT}:\n${output}")
  endif()
  set(report "the largest frame ([0-9]+) bytes")
endif()
if(NOT output MATCHES "${report}")
  message(FATAL_ERROR "the check did not report the frame of takes_frame:\n${output}")
endif()
set(frame ${CMAKE_MATCH_1})
math(EXPR most "${BYTES} + 1024")
if(frame LESS BYTES OR frame GREATER most)
  message(FATAL_ERROR "the check counted ${frame} bytes for a frame with ${BYTES} bytes of locals:\n${output}")
endif()
message(STATUS "${OBJDUMP}: ${frame} bytes counted for ${BYTES} bytes of locals (limit ${LIMIT})")
