# Fails when a function of the shared library sets up a stack frame larger than LIMIT bytes, and
# names it. Reads the disassembly of GNU objdump or of llvm-objdump, whose AT&T syntax differs in
# the details ("sub $0x738,%rsp" against "subq $1848, %rsp"), and follows each run of
# stack-pointer steps, in every form in which x86-64 compilers make a frame (in GNU's spelling):
#   sub $N,%rsp                              a plain frame, or one page of an unrolled probe
#   lea -N(%rsp),%r11 | mov %rsp,%r11        the end of a probe loop (-fstack-clash-protection),
#     with sub $N,%r11                         which the loop reaches at cmp %r11,%rsp; jne
#   mov $N,%eax ... call ___chkstk_ms        Windows: a frame over a page, probed, then sub %rax,%rsp
# A frame whose size is computed at run time (alloca) is not seen, nor one that clang's
# AddressSanitizer takes from its fake stack. Other instruction sets make their frames otherwise:
# the check is for x86-64 code only.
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

# A number as either tool writes it (0x738 or 1848: math() reads both), and an immediate of one.
set(num "(0x[0-9a-f]+|[0-9]+)")
set(imm "\\$${num}")

foreach(line IN LISTS lines)
  if(line MATCHES "^[0-9a-f]+ <(.*)>:$")
    end_run()
    set(function "${CMAKE_MATCH_1}")
    set(eax "")
    math(EXPR functions "${functions} + 1")
    continue()
  endif()
  # GNU puts a tab after the address, llvm-objdump blanks and a tab.
  if(NOT line MATCHES "^ *[0-9a-f]+: *\t(.*)$")
    continue()
  endif()
  string(REGEX REPLACE "[ \t]+#.*$" "" insn "${CMAKE_MATCH_1}")
  string(REGEX REPLACE "[ \t]+$" "" insn "${insn}")
  # One blank after the mnemonic and none after a comma, as both tools lay operands out otherwise.
  # Mnemonics keep their size suffix (llvm-objdump always writes one): the rules allow for it.
  string(REGEX REPLACE "^([^ \t]+)[ \t]+" "\\1 " insn "${insn}")
  string(REPLACE ", " "," insn "${insn}")
  # A negative constant gives memory back: it is no step of a frame. GNU writes it as 16 hex
  # digits, llvm-objdump with a sign, which no number above matches.
  string(REGEX REPLACE "\\$0xffffffff[0-9a-f]+" "$-" insn "${insn}")
  if(insn MATCHES "^subq? ${imm},%rsp$")
    math(EXPR frame "${frame} + ${CMAKE_MATCH_1}")
  elseif(insn MATCHES "^leaq? -${num}\\(%rsp\\),%r11$")
    math(EXPR r11 "${frame} + ${CMAKE_MATCH_1}")
  elseif(insn MATCHES "^movq? %rsp,%r11$")
    set(r11 ${frame})
  elseif(insn MATCHES "^subq? ${imm},%r11$")
    math(EXPR r11 "${r11} + ${CMAKE_MATCH_1}")
  elseif(insn MATCHES "^cmpq? %r11,%rsp$")
    set(frame ${r11})
  elseif(insn MATCHES "^(orq|movq) \\$(0x)?0,\\(%rsp\\)$" OR insn MATCHES "^jne " OR insn MATCHES "^subq? %rax,%rsp$")
    # a probe of the page just taken, the loop's way back, the step after __chkstk_ms
  elseif(insn MATCHES "^callq? .*chkstk")
    if(NOT eax STREQUAL "")
      math(EXPR frame "${frame} + ${eax}")
    endif()
    set(eax "")
  else()
    end_run()
    if(insn MATCHES "^mov[lq]? ${imm},%[er]ax$")
      set(eax ${CMAKE_MATCH_1})
    elseif(insn MATCHES ",%[er]ax$" OR insn MATCHES "^callq? ")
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
