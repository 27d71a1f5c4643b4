# The steps of install_and_build.cmake. They read its variables: prefix,
# config_dir, pc_dir, WORK_DIR, GENERATOR, TOOLCHAIN, EMULATOR, the
# compilers and flags of the library's build, PKG_CONFIG, LAUNCHER.

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    string(REPLACE ";" " " cmd "${ARGN}")
    message(FATAL_ERROR "failed (${rc}): ${cmd}\n${out}\n${err}")
  endif()
endfunction()

# Configures and builds a CMake project against the prefix, with the flags
# of the library's build (sanitizers included). uvofyrofw_DIR is named too,
# since a cross build searches packages only below its sysroot.
function(build_with_cmake source binary c_compiler cxx_compiler)
  set(args -S ${source} -B ${binary} -G ${GENERATOR}
      -DCMAKE_PREFIX_PATH=${prefix} -Duvofyrofw_DIR=${config_dir}
      "-DCMAKE_C_FLAGS=${C_FLAGS}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}" "-DCMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}"
      ${ARGN})
  if(c_compiler)
    list(APPEND args -DCMAKE_C_COMPILER=${c_compiler} -DCMAKE_CXX_COMPILER=${cxx_compiler})
  endif()
  if(TOOLCHAIN)
    list(APPEND args -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN})
  endif()
  run(${CMAKE_COMMAND} ${args})
  run(${CMAKE_COMMAND} --build ${binary})
endfunction()

function(build_client_project name c_compiler cxx_compiler)
  build_with_cmake(${CLIENT_DIR} ${WORK_DIR}/${name} "${c_compiler}" "${cxx_compiler}")
endfunction()

# Each client prints the runtime's version, and the utility library's
# clients check their own results; they run against the installed library.
function(run_clients dir)
  foreach(client c_client cxx_client pkgconfig_client)
    if(NOT EXISTS ${dir}/${client})
      continue()
    endif()
    execute_process(COMMAND ${EMULATOR} ${dir}/${client} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0 OR NOT out MATCHES "1\\.1\\.16")
      message(FATAL_ERROR "${client} failed (${rc}): ${out}${err}")
    endif()
  endforeach()
  if(NOT EXISTS ${dir}/c_client OR NOT EXISTS ${dir}/cxx_client)
    message(FATAL_ERROR "the C and C++ clients were not built")
  endif()
  file(GLOB zeto_sources ${CLIENT_DIR}/zeto_*.cpp)
  if(NOT zeto_sources)
    message(FATAL_ERROR "no utility library client in ${CLIENT_DIR}")
  endif()
  foreach(source IN LISTS zeto_sources)
    get_filename_component(name ${source} NAME_WE)
    execute_process(COMMAND ${EMULATOR} ${dir}/${name}_client RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${name}_client failed (${rc}): ${out}${err}")
    endif()
  endforeach()
endfunction()

function(pkg_config out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pc_dir} ${PKG_CONFIG} ${ARGN} uvofyrofw
                  RESULT_VARIABLE rc OUTPUT_VARIABLE text ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "pkg-config ${ARGN} failed: ${err}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The pkg-config file names the prefix's folders as they are: a libdir that
# climbs out of lib/pkgconfig would reach the RUNPATH of clients.
function(check_pkg_config_file)
  get_filename_component(lib_dir ${pc_dir} DIRECTORY)
  pkg_config(libdir --variable=libdir)
  pkg_config(includedir --variable=includedir)
  pkg_config(libs --libs)
  if(NOT libdir STREQUAL lib_dir OR NOT includedir STREQUAL "${prefix}/include" OR
     NOT libs STREQUAL "-L${lib_dir} -luvofyrofw")
    message(FATAL_ERROR "uvofyrofw.pc: libdir \"${libdir}\", includedir \"${includedir}\", libs \"${libs}\"; "
                        "expected ${lib_dir} and ${prefix}/include")
  endif()
endfunction()

function(build_example_with_cmake source binary)
  set(C_FLAGS "${C_FLAGS} ${strict_warnings}")
  set(CXX_FLAGS "${CXX_FLAGS} ${strict_warnings}")
  string(REPLACE ";" " " C_FLAGS "${C_FLAGS}")
  string(REPLACE ";" " " CXX_FLAGS "${CXX_FLAGS}")
  build_with_cmake(${source} ${binary} "" "")
endfunction()

# The way a user without CMake builds: the compiler, the flags pkg-config
# gives, and a RUNPATH to the prefix's library folder.
function(build_example_with_pkg_config source binary)
  get_filename_component(example ${source} NAME)
  file(GLOB cxx_sources ${source}/*.cpp)
  file(GLOB c_sources ${source}/*.c)
  if(cxx_sources)
    set(command ${CXX_COMPILER} -std=c++17 ${cxx_sources})
    separate_arguments(flags UNIX_COMMAND "${CXX_FLAGS}")
  else()
    set(command ${C_COMPILER} -std=c11 ${c_sources})
    separate_arguments(flags UNIX_COMMAND "${C_FLAGS}")
  endif()
  pkg_config(cflags --cflags)
  pkg_config(libs --libs)
  pkg_config(libdir --variable=libdir)
  separate_arguments(cflags UNIX_COMMAND "${cflags}")
  separate_arguments(libs UNIX_COMMAND "${libs}")
  separate_arguments(link_flags UNIX_COMMAND "${LINKER_FLAGS}")
  file(MAKE_DIRECTORY ${binary})
  run(${command} ${flags} ${strict_warnings} ${cflags} -o ${binary}/${example} ${libs} -Wl,-rpath,${libdir}
      ${link_flags})
endfunction()

# The installed launcher. A cross build runs the target's programs under the
# emulator: the launcher is then a copy of the installed one whose paths
# file starts the log reader through the emulator too.
function(make_launcher)
  set(launcher ${prefix}/bin/uvo-host-run)
  if(EMULATOR)
    set(dir ${WORK_DIR}/launcher)
    file(COPY ${launcher} DESTINATION ${dir})
    file(STRINGS ${launcher}.paths entries)
    set(paths "")
    foreach(entry IN LISTS entries)
      if(NOT entry MATCHES "^([^=]+)=(.*)$")
        continue()
      endif()
      set(name ${CMAKE_MATCH_1})
      get_filename_component(value ${CMAKE_MATCH_2} ABSOLUTE BASE_DIR ${prefix}/bin)
      if(name STREQUAL "kolog")
        list(JOIN EMULATOR " " emulator)
        file(WRITE ${dir}/kolog "#!/bin/sh\nexec ${emulator} ${value} \"$@\"\n")
        file(CHMOD ${dir}/kolog PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
        set(value ${dir}/kolog)
      endif()
      string(APPEND paths "${name}=${value}\n")
    endforeach()
    file(WRITE ${dir}/uvo-host-run.paths "${paths}")
    set(launcher ${dir}/uvo-host-run)
  endif()
  set(LAUNCHER ${launcher} PARENT_SCOPE)
endfunction()

# Sanitized programs get the launcher's preloaded interposer ahead of the
# sanitizer runtime, which must then not insist on coming first.
function(run_example exe name)
  set(env)
  if(C_FLAGS MATCHES "sanitize=[a-z,]*address")
    set(env ${CMAKE_COMMAND} -E env "ASAN_OPTIONS=$ENV{ASAN_OPTIONS}:verify_asan_link_order=0")
  endif()
  execute_process(COMMAND ${env} ${LAUNCHER} --log ${WORK_DIR}/logs/${name}.log -- ${EMULATOR} ${exe}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${name} failed under the launcher (${rc}):\n${out}\n${err}")
  endif()
endfunction()

# Each mismatched call of format_check/mismatched_arguments.c draws a format
# warning; the correct one and the grammar's own modifiers with
# BOUNDED_NO_FORMAT_CHECK compile cleanly.
function(check_format_attributes compiler language)
  set(dir ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/format_check)
  file(STRINGS ${dir}/mismatched_arguments.c count_line REGEX "^#define CASE_COUNT [0-9]+$")
  string(REGEX REPLACE ".* " "" count "${count_line}")
  set(compile ${compiler} -x ${language} -fsyntax-only -Wall -Werror -I${prefix}/include)
  run(${compile} -DCASE=0 ${dir}/mismatched_arguments.c)
  run(${compile} ${dir}/own_modifiers.c)
  foreach(case RANGE 1 ${count})
    execute_process(COMMAND ${compile} -DCASE=${case} ${dir}/mismatched_arguments.c
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(rc EQUAL 0 OR NOT err MATCHES "\\[-W[^]\n]*format")
      message(FATAL_ERROR "case ${case} of mismatched_arguments.c drew no format warning (${language}):\n${err}")
    endif()
  endforeach()
endfunction()
