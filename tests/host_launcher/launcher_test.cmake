# Runs the launcher from the build tree and from an installed prefix: the
# demo's record must reach the log and its exit status must come back; a root
# the launcher made goes when the command ends unless it is kept; the log
# level and the log's rotation follow the options. The roots live in a short
# folder under /tmp, not in the build tree: the log socket's path must fit a
# Unix socket address wherever the checkout is. A root whose socket path
# would not fit is refused.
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

set(failures "")
set(record " I 002BA1 UVO_FYRO: launcher demo 7\n")
set(debug_record " D 002BA1 UVO_FYRO: launcher demo debug\n")

# Runs the launcher with args (a list, "--" and the demo included) in a
# clean environment; sets status, out and err in the caller.
function(run_launcher launcher)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=UVO_HOST_LOG_LEVEL --unset=ASAN_OPTIONS
                          ${launcher} ${ARGN}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(status ${rc} PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

# Appends what to `failures`.
macro(fail what)
  set(failures "${failures}${what}\n")
endmacro()

# The log file the launcher's last line names, or "".
function(named_log err result)
  if(err MATCHES "log in ([^ \n]+) \\(")
    set(${result} ${CMAKE_MATCH_1} PARENT_SCOPE)
  else()
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

set(index 0)
foreach(launcher ${BUILD_DIR}/host/run ${WORK_DIR}/prefix/bin/uvo-host-run)
  math(EXPR index "${index} + 1")

  # A root of the caller's: kept, with the log in it; the default level
  # drops debug records.
  set(root ${temp}/root${index})
  run_launcher(${launcher} --root ${root} -- ${DEMO})
  if(NOT status EQUAL 5)
    fail("${launcher} --root: status ${status}, expected 5\n${out}${err}")
  elseif(NOT err MATCHES "log in ${root}/kolog.log")
    fail("${launcher} --root did not say where the log is:\n${err}")
  else()
    file(READ ${root}/kolog.log log)
    if(NOT log MATCHES "${record}")
      fail("${launcher} --root: record missing from kolog.log:\n${log}")
    endif()
    if(log MATCHES "launcher demo debug")
      fail("${launcher}: a debug record passed the default level (info):\n${log}")
    endif()
    if(EXISTS ${root}/dev/unix/socket/kologInput)
      fail("${launcher}: the reader's socket was left behind")
    endif()
  endif()

  # A root of its own: removed, the log beside it; at debug every record.
  run_launcher(${launcher} --log-level debug -- ${DEMO})
  named_log("${err}" log_file)
  string(REGEX REPLACE "\\.log$" "" made_root "${log_file}")
  if(NOT status EQUAL 5 OR NOT log_file MATCHES "^/tmp/uvo-host\\.[^/]+\\.log$")
    fail("${launcher} without --root: status ${status}, log '${log_file}'\n${out}${err}")
  else()
    file(READ ${log_file} log)
    if(NOT log MATCHES "${record}" OR NOT log MATCHES "${debug_record}")
      fail("${launcher} --log-level debug: records missing from ${log_file}:\n${log}")
    endif()
    if(EXISTS ${made_root})
      fail("${launcher} left its root ${made_root} behind")
      file(REMOVE_RECURSE ${made_root})
    endif()
    file(REMOVE ${log_file})
  endif()

  # --keep-root: the root stays, with the log in it.
  run_launcher(${launcher} --keep-root -- ${DEMO})
  named_log("${err}" log_file)
  get_filename_component(kept_root "${log_file}" DIRECTORY)
  if(NOT status EQUAL 5 OR NOT log_file MATCHES "^/tmp/uvo-host\\.[^/]+/kolog\\.log$" OR NOT EXISTS ${log_file})
    fail("${launcher} --keep-root: status ${status}, log '${log_file}'\n${out}${err}")
  endif()
  if(kept_root MATCHES "^/tmp/uvo-host\\.")
    file(REMOVE_RECURSE ${kept_root})
  endif()
endforeach()

set(launcher ${BUILD_DIR}/host/run)

# A bounded log: 300 lines of about 150 bytes rotated at 2 KiB over three
# files. Each file holds whole lines of this run within the bound; the newest
# record is in the current file; there is no fourth file.
set(bounded ${temp}/bounded/kolog.log)
file(WRITE ${bounded}.2 "left from an earlier run\n")
run_launcher(${launcher} --root ${temp}/root-bounded --log ${bounded} --log-max-size 2k --log-files 3
             -- ${DEMO} 300)
if(NOT status EQUAL 5)
  fail("rotated log: status ${status}\n${out}${err}")
else()
  foreach(kept ${bounded} ${bounded}.1 ${bounded}.2)
    if(NOT EXISTS ${kept})
      fail("rotated log: ${kept} missing")
      continue()
    endif()
    file(SIZE ${kept} size)
    file(STRINGS ${kept} lines)
    if(size GREATER 2048 OR size EQUAL 0)
      fail("rotated log: ${kept} has ${size} bytes, bound 2048")
    endif()
    foreach(line IN LISTS lines)
      if(NOT line MATCHES "^[0-9-]+ [0-9:.]+ [0-9]+ I 002BA1 UVO_FYRO: ")
        fail("rotated log: a cut or stale line in ${kept}: ${line}")
        break()
      endif()
    endforeach()
  endforeach()
  if(EXISTS ${bounded}.3)
    fail("rotated log: ${bounded}.3 kept beyond three files")
  endif()
  file(READ ${bounded} newest)
  if(NOT newest MATCHES "${record}")
    fail("rotated log: the last record is not in ${bounded}:\n${newest}")
  endif()
endif()

# The command runs in the launcher's background, but reads its standard input.
file(WRITE ${temp}/input "a line for the command\n")
execute_process(COMMAND ${launcher} --root ${temp}/root-input -- cat INPUT_FILE ${temp}/input
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0 OR NOT out STREQUAL "a line for the command\n")
  fail("the command did not read the launcher's input: status ${status}, '${out}'\n${err}")
endif()

# A reader that fails (a full disk) leaves an incomplete log: a command that
# succeeded does not make the run pass.
run_launcher(${launcher} --root ${temp}/root-full --log /dev/full -- ${DEMO} 20 ok)
if(NOT status EQUAL 1 OR NOT err MATCHES "the log reader failed \\(status 1\\): the log is incomplete")
  fail("a failed reader gave status ${status}:\n${out}${err}")
endif()

# Options the launcher refuses, before it runs anything.
foreach(bad "--log-level;verbose" "--log-files;3" "--log-max-size;1k;--log-files;0" "--log-max-size;lots")
  run_launcher(${launcher} --root ${temp}/root-refused ${bad} -- ${DEMO})
  if(NOT status EQUAL 2)
    fail("'${bad}' gave status ${status}, expected 2:\n${out}${err}")
  endif()
endforeach()

# The socket path is ROOT/dev/unix/socket/kologInput; with this root it is
# 108 bytes, one more than a socket address holds.
string(LENGTH "${temp}/" prefix_length)
string(LENGTH "/dev/unix/socket/kologInput" suffix_length)
math(EXPR padding "108 - ${prefix_length} - ${suffix_length}")
string(REPEAT "r" ${padding} long)
set(long_root ${temp}/${long})
run_launcher(${launcher} --root ${long_root} -- ${DEMO})
if(NOT status EQUAL 2 OR NOT err MATCHES "root path too long for the log socket: ${long_root}")
  fail("a root too long for the socket gave status ${status}:\n${out}${err}")
endif()

file(REMOVE_RECURSE ${temp})
if(failures)
  message(FATAL_ERROR "${failures}")
endif()
