# Fails when a function of the shared library sets up a stack frame larger than LIMIT bytes, and
# names it. Reads the disassembly and follows each run of stack-pointer steps, in every form in
# which x86-64 compilers make a frame:
#   sub $N,%rsp                              a plain frame, or one page of an unrolled probe
#   lea -N(%rsp),%r11 | mov %rsp,%r11        the end of a probe loop (-fstack-clash-protection),
#     with sub $N,%r11                         which the loop reaches at cmp %r11,%rsp; jne
#   mov $N,%eax ... call ___chkstk_ms        Windows: a frame over a page, probed, then sub %rax,%rsp
# A frame whose size is computed at run time (alloca) is not seen.
#
#   cmake -DLIBRARY=<shared library> -DOBJDUMP=<objdump> [-DLIMIT=16384] -P check_frames.cmake
if(NOT LIMIT)
  set(LIMIT 16384)
endif()
execute_process(COMMAND ${OBJDUMP} -d -C --no-show-raw-insn ${LIBRARY}
                OUTPUT_VARIABLE disassembly RESULT_VARIABLE result ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}: ${errors}")
endif()
# Brackets and semicolons would split the lines wrongly as a CMake list.
string(REGEX REPLACE "[][;]" "_" disassembly "${disassembly}")
string(REGEX MATCHALL "[^\n]+" lines "${disassembly}")

set(function "")
set(frame 0)       # bytes the current run of steps has taken so far
set(r11 0)         # where a probe loop stops, as the frame size there
set(eax "")        # a constant last put in %eax or %rax, for __chkstk_ms
set(functions 0)
set(largest 0)
set(failures "")

macro(end_run)
  if(frame GREATER largest)
    set(largest ${frame})
  endif()
  if(frame GREATER LIMIT)
    string(APPEND failures "\n  ${function}: ${frame} bytes")
  endif()
  set(frame 0)
  set(r11 0)
endmacro()

foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
    end_run()
    set(function "${CMAKE_MATCH_1}")
    set(eax "")
    math(EXPR functions "${functions} + 1")
    continue()
  endif()
  if(NOT line MATCHES "^ *[0-9a-f]+:\t(.*)$")
    continue()
  endif()
  string(REGEX REPLACE " +#.*$" "" insn "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "[ \t]+$" "" insn "${insn}")
  # A negative constant (16 digits) gives memory back: it is no step of a frame.
  string(REGEX REPLACE "\\$0xffffffff[0-9a-f]+" "$-" insn "${insn}")
  if(insn MATCHES "^sub +\\$0x([0-9a-f]+),%rsp$")
    math(EXPR frame "${frame} + 0x${CMAKE_MATCH_1}")
  elseif(insn MATCHES "^lea +-0x([0-9a-f]+)\\(%rsp\\),%r11$")
    math(EXPR r11 "${frame} + 0x${CMAKE_MATCH_1}")
  elseif(insn MATCHES "^mov +%rsp,%r11$")
    set(r11 ${frame})
  elseif(insn MATCHES "^sub +\\$0x([0-9a-f]+),%r11$")
    math(EXPR r11 "${r11} + 0x${CMAKE_MATCH_1}")
  elseif(insn MATCHES "^cmp +%r11,%rsp$")
    set(frame ${r11})
  elseif(insn MATCHES "^(orq|movq) +\\$0x0,\\(%rsp\\)$" OR insn MATCHES "^jne " OR insn MATCHES "^sub +%rax,%rsp$")
    # a probe of the page just taken, the loop's way back, the step after __chkstk_ms
  elseif(insn MATCHES "^call .*chkstk")
    if(NOT eax STREQUAL "")
      math(EXPR frame "${frame} + 0x${eax}")
    endif()
    set(eax "")
  else()
    end_run()
    if(insn MATCHES "^mov +\\$0x([0-9a-f]+),%[er]ax$")
      set(eax ${CMAKE_MATCH_1})
    elseif(insn MATCHES ",%[er]ax$" OR insn MATCHES "^call ")
      set(eax "")
    endif()
  endif()
endforeach()
end_run()

if(functions EQUAL 0)
  message(FATAL_ERROR "no functions found in the disassembly of ${LIBRARY}")
endif()
# The library has frames of kilobytes: finding none means the forms above were not recognised.
if(largest EQUAL 0)
  message(FATAL_ERROR "no stack frame recognised in the disassembly of ${LIBRARY}: the check checks nothing")
endif()
if(failures)
  message(FATAL_ERROR "functions of ${LIBRARY} with a stack frame over ${LIMIT} bytes:${failures}")
endif()
message(STATUS "${functions} functions, the largest frame ${largest} bytes (limit ${LIMIT})")
