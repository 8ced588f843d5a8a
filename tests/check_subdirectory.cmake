# Builds and runs a consumer that takes Varnelo in with add_subdirectory and links Varnelo::Varnelo,
# with none of Varnelo's tests, simulator, benchmarks or examples in its build; then configures it
# once more with the simulator switched on, which must then be there. The parent's install installs
# nothing of Varnelo's unless VARNELO_INSTALL is switched on; with it on and the README's run path
# lines, the parent's installed program starts from a prefix that the loader does not search.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})
cmake_host_system_information(RESULT _jobs QUERY NUMBER_OF_LOGICAL_CORES)

function(check what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: ${rc}")
  endif()
endfunction()

check("configuring with Varnelo as a subdirectory failed"
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/default -DVARNELO_SOURCE=${VARNELO_SOURCE})
check("the consumer does not build" ${CMAKE_COMMAND} --build ${WORK}/default --target consumer -j ${_jobs})
file(GLOB_RECURSE _exe ${WORK}/default/consumer ${WORK}/default/consumer.exe)
check("the consumer failed" ${_exe})
check("a parent project cannot switch the simulator on"
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/sim -DVARNELO_SOURCE=${VARNELO_SOURCE} -DVARNELO_BUILD_SIM=ON -DENABLED=sim)

# What the parent's install puts into the prefix, but for its own program.
function(installed_files build out)
  file(REMOVE_RECURSE ${WORK}/prefix)
  check("installing the consumer failed" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK}/prefix)
  file(GLOB_RECURSE _files RELATIVE ${WORK}/prefix ${WORK}/prefix/*)
  list(FILTER _files EXCLUDE REGEX "^bin/consumer(\\.exe)?$")
  set(${out} "${_files}" PARENT_SCOPE)
endfunction()
installed_files(${WORK}/default _files)
if(_files)
  message(FATAL_ERROR "a parent project's install installed Varnelo's files: ${_files}")
endif()

# The README's lines for a parent project's run path, as the README gives them.
file(READ ${VARNELO_SOURCE}/README.md _readme)
string(REGEX MATCHALL "\n```cmake\n[^`]*\n```\n" _blocks "${_readme}")
list(LENGTH _blocks _count)
if(NOT _count EQUAL 1)
  message(FATAL_ERROR "the README has ${_count} cmake blocks, not the one of a parent project's run path")
endif()
string(REGEX REPLACE "^\n```cmake\n(.*)```\n$" "\\1" _lines "${_blocks}")
file(WRITE ${WORK}/parent_lines.cmake "${_lines}")

check("a parent project cannot switch the install on"
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/install -DVARNELO_SOURCE=${VARNELO_SOURCE} -DVARNELO_INSTALL=ON
      -DPARENT_LINES=${WORK}/parent_lines.cmake)
check("the consumer with Varnelo's install does not build" ${CMAKE_COMMAND} --build ${WORK}/install -j ${_jobs})
installed_files(${WORK}/install _files)
if(NOT "include/Varnelo.h" IN_LIST _files)
  message(FATAL_ERROR "VARNELO_INSTALL=ON did not install the header: ${_files}")
endif()

# Started from the prefix with nothing but its run path to find the library by, which must find
# the installed one (and not one that the loader would find by itself).
if(CMAKE_HOST_UNIX AND NOT CMAKE_HOST_APPLE)
  unset(ENV{LD_LIBRARY_PATH})
  set(_installed ${WORK}/prefix/bin/consumer)
  check("the parent's program installed with the README's run path does not start" ${_installed})
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_TRACE_LOADED_OBJECTS=1 ${_installed}
                  OUTPUT_VARIABLE _loaded RESULT_VARIABLE rc)
  file(REAL_PATH ${WORK}/prefix _prefix)
  string(FIND "${_loaded}" "libVarnelo.so.1 => ${_prefix}/" _at)
  if(NOT rc EQUAL 0 OR _at LESS 0)
    message(FATAL_ERROR "the installed program does not take the library from ${_prefix}:\n${_loaded}")
  endif()
endif()
