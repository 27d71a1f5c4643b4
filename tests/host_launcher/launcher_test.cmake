# Runs the launcher from the build tree and from an installed prefix: the
# demo's record must reach ROOT/kolog.log and its exit status must come back.
# The roots live in a short folder under /tmp, not in the build tree: the
# log socket's path must fit a Unix socket address wherever the checkout is.
# A root whose socket path would not fit is refused.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${WORK_DIR}/prefix
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed: ${err}")
endif()

execute_process(COMMAND mktemp -d /tmp/uvo-launcher-test.XXXXXX
                RESULT_VARIABLE rc OUTPUT_VARIABLE temp ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "mktemp failed: ${err}")
endif()

# Appends to `failures` what is wrong with one launcher's run.
function(check_launcher launcher root)
  execute_process(COMMAND ${launcher} --root ${root} -- ${DEMO}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 5)
    set(failures "${failures}${launcher}: status ${rc}, expected 5\n${out}${err}\n" PARENT_SCOPE)
    return()
  endif()
  if(NOT err MATCHES "log in ${root}/kolog.log")
    set(failures "${failures}${launcher} did not say where the log is:\n${err}\n" PARENT_SCOPE)
    return()
  endif()
  file(READ ${root}/kolog.log log)
  if(NOT log MATCHES " I 002BA1 UVO_FYRO: launcher demo 7\n")
    set(failures "${failures}${launcher}: record missing from kolog.log:\n${log}\n" PARENT_SCOPE)
  elseif(EXISTS ${root}/dev/unix/socket/kologInput)
    set(failures "${failures}${launcher}: the reader's socket was left behind\n" PARENT_SCOPE)
  endif()
endfunction()

set(failures "")
set(index 0)
foreach(launcher ${BUILD_DIR}/host/run ${WORK_DIR}/prefix/bin/uvo-host-run)
  math(EXPR index "${index} + 1")
  check_launcher(${launcher} ${temp}/root${index})
endforeach()

# The socket path is ROOT/dev/unix/socket/kologInput; with this root it is
# 108 bytes, one more than a socket address holds.
string(LENGTH "${temp}/" prefix_length)
string(LENGTH "/dev/unix/socket/kologInput" suffix_length)
math(EXPR padding "108 - ${prefix_length} - ${suffix_length}")
string(REPEAT "r" ${padding} long)
set(long_root ${temp}/${long})
execute_process(COMMAND ${BUILD_DIR}/host/run --root ${long_root} -- ${DEMO}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "root path too long for the log socket: ${long_root}")
  set(failures "${failures}a root too long for the socket gave status ${rc}:\n${out}${err}\n")
endif()

file(REMOVE_RECURSE ${temp})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
