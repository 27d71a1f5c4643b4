# What a user does with an installed library, from a fresh prefix:
# - installs BUILD_DIR into WORK_DIR/prefix;
# - builds the client project in CLIENT_DIR against it (every installed
#   header on its own, C and C++ clients) and runs its clients;
# - checks the pkg-config file;
# - builds every example of EXAMPLES_DIR with CMake and, separately, with
#   the compiler and pkg-config alone, and runs each build under the
#   installed launcher;
# - checks that the format attributes of the bounded runtime warn about
#   mismatched arguments, and that BOUNDED_NO_FORMAT_CHECK turns them off;
# - in a native build without sanitizers and with clang at hand, builds the
#   client project again with clang, under clang's default C++ standard.
file(REMOVE_RECURSE ${WORK_DIR})
string(REPLACE "|" ";" EMULATOR "${EMULATOR}")
set(prefix ${WORK_DIR}/prefix)
set(strict_warnings -Wall -Wextra -Werror -pedantic)
include(${CMAKE_CURRENT_LIST_DIR}/install_steps.cmake)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})
file(GLOB_RECURSE config ${prefix}/uvofyrofwConfig.cmake)
get_filename_component(config_dir "${config}" DIRECTORY)
file(GLOB_RECURSE pc_file ${prefix}/uvofyrofw.pc)
get_filename_component(pc_dir "${pc_file}" DIRECTORY)

build_client_project(client "${C_COMPILER}" "${CXX_COMPILER}")
run_clients(${WORK_DIR}/client)
check_pkg_config_file()

file(GLOB example_lists ${EXAMPLES_DIR}/*/CMakeLists.txt)
if(NOT example_lists)
  message(FATAL_ERROR "no examples in ${EXAMPLES_DIR}")
endif()
make_launcher()
foreach(list IN LISTS example_lists)
  get_filename_component(example_dir ${list} DIRECTORY)
  get_filename_component(example ${example_dir} NAME)
  build_example_with_cmake(${example_dir} ${WORK_DIR}/examples/cmake/${example})
  build_example_with_pkg_config(${example_dir} ${WORK_DIR}/examples/pkg-config/${example})
  foreach(route cmake pkg-config)
    run_example(${WORK_DIR}/examples/${route}/${example}/${example} ${example}-${route})
  endforeach()
endforeach()
# The accelerator client reached the framework: its records are in the log.
file(READ ${WORK_DIR}/logs/accelerator_client-cmake.log accelerator_log)
if(NOT accelerator_log MATCHES "UVO_FYRO: [^\n]*fyro stop success")
  message(FATAL_ERROR "accelerator_client left no framework record in the log:\n${accelerator_log}")
endif()

check_format_attributes(${C_COMPILER} c)
check_format_attributes(${CXX_COMPILER} c++)

if(CLANG_C AND CLANG_CXX AND NOT TOOLCHAIN AND NOT C_FLAGS MATCHES "sanitize")
  set(C_FLAGS "")
  set(CXX_FLAGS "")
  set(LINKER_FLAGS "")
  build_client_project(client-clang "${CLANG_C}" "${CLANG_CXX}")
endif()
