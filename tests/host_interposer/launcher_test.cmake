# Runs the launcher from the build tree and from an installed prefix: the
# demo's record must reach ROOT/kolog.log and its exit status must come back.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()

foreach(launcher ${BUILD_DIR}/host/run ${WORK_DIR}/prefix/bin/uvo-host-run)
  set(root ${WORK_DIR}/root)
  file(REMOVE_RECURSE ${root})
  execute_process(COMMAND ${launcher} --root ${root} -- ${DEMO}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 5)
    message(FATAL_ERROR "${launcher}: status ${rc}, expected 5\n${out}${err}")
  endif()
  if(NOT err MATCHES "log in ${root}/kolog.log")
    message(FATAL_ERROR "${launcher} did not say where the log is:\n${err}")
  endif()
  file(READ ${root}/kolog.log log)
  if(NOT log MATCHES " I 002BA1 UVO_FYRO: launcher demo 7\n")
    message(FATAL_ERROR "${launcher}: record missing from kolog.log:\n${log}")
  endif()
  if(EXISTS ${root}/dev/unix/socket/kologInput)
    message(FATAL_ERROR "${launcher}: the reader's socket was left behind")
  endif()
endforeach()
