# Builds and runs a consumer that takes Varnelo in with add_subdirectory and links Varnelo::Varnelo,
# with none of Varnelo's tests, simulator, benchmarks or examples in its build; then configures it
# once more with the simulator switched on, which must then be there.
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
