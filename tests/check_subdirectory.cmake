# Builds and runs a consumer that takes Varnelo in with add_subdirectory and links Varnelo::Varnelo,
# with none of Varnelo's tests, simulator, benchmarks or examples in its build; then configures it
# once more with the simulator switched on, which must then be there. The parent's install installs
# nothing of Varnelo's unless VARNELO_INSTALL is switched on.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

function(check what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}: ${rc}")
  endif()
endfunction()

check("configuring with Varnelo as a subdirectory failed"
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/default -DVARNELO_SOURCE=${VARNELO_SOURCE})
check("the consumer does not build" ${CMAKE_COMMAND} --build ${WORK}/default --target consumer)
file(GLOB_RECURSE _exe ${WORK}/default/consumer ${WORK}/default/consumer.exe)
check("the consumer failed" ${_exe})
check("a parent project cannot switch the simulator on"
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/sim -DVARNELO_SOURCE=${VARNELO_SOURCE} -DVARNELO_BUILD_SIM=ON -DENABLED=sim)

function(installed_files build out)
  file(REMOVE_RECURSE ${WORK}/prefix)
  check("installing the consumer failed" ${CMAKE_COMMAND} --install ${build} --prefix ${WORK}/prefix)
  file(GLOB_RECURSE _files RELATIVE ${WORK}/prefix ${WORK}/prefix/*)
  set(${out} "${_files}" PARENT_SCOPE)
endfunction()
installed_files(${WORK}/default _files)
if(_files)
  message(FATAL_ERROR "a parent project's install installed Varnelo's files: ${_files}")
endif()
check("a parent project cannot switch the install on"
      ${CMAKE_COMMAND} -S ${SOURCE} -B ${WORK}/install -DVARNELO_SOURCE=${VARNELO_SOURCE} -DVARNELO_INSTALL=ON)
check("the consumer with Varnelo's install does not build" ${CMAKE_COMMAND} --build ${WORK}/install --target Varnelo)
installed_files(${WORK}/install _files)
if(NOT "include/Varnelo.h" IN_LIST _files)
  message(FATAL_ERROR "VARNELO_INSTALL=ON did not install the header: ${_files}")
endif()
