# Installs BUILD_DIR into WORK_DIR/prefix, then configures, builds and runs the
# client project in CLIENT_DIR against that prefix.
file(REMOVE_RECURSE ${WORK_DIR})
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed: ${cmd}\n${out}\n${err}")
  endif()
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The client is built with the flags of the library's build (sanitizers
# included); uvofyrofw_DIR is named too, since a cross build searches packages
# only below its sysroot.
file(GLOB_RECURSE config ${prefix}/uvofyrofwConfig.cmake)
get_filename_component(config_dir "${config}" DIRECTORY)
set(args -S ${CLIENT_DIR} -B ${WORK_DIR}/client -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} -Duvofyrofw_DIR=${config_dir}
    "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
if(TOOLCHAIN)
  list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
endif()
run(${CMAKE_COMMAND} ${args})
run(${CMAKE_COMMAND} --build ${WORK_DIR}/client)

# Each client prints the runtime's version; it runs against the installed
# library only.
foreach(client c_client cxx_client pkgconfig_client)
  set(exe ${WORK_DIR}/client/${client})
  if(NOT EXISTS ${exe})
    continue()
  endif()
  execute_process(COMMAND ${EMULATOR} ${exe} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0 OR NOT out MATCHES "1\\.1\\.16")
    message(FATAL_ERROR "${client} failed (${rc}): ${out}${err}")
  endif()
endforeach()
if(NOT EXISTS ${WORK_DIR}/client/c_client OR NOT EXISTS ${WORK_DIR}/client/cxx_client)
  message(FATAL_ERROR "the C and C++ clients were not built")
endif()

# The utility library's clients check their own results.
file(GLOB zeto_sources ${CLIENT_DIR}/zeto_*.cpp)
if(NOT zeto_sources)
  message(FATAL_ERROR "no utility library client in ${CLIENT_DIR}")
endif()
foreach(source IN LISTS zeto_sources)
  get_filename_component(name ${source} NAME_WE)
  execute_process(COMMAND ${EMULATOR} ${WORK_DIR}/client/${name}_client
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name}_client failed (${rc}): ${out}${err}")
  endif()
endforeach()
