# GoogleTest is built from the source tree that Debian's googletest package
# ships, so that it is compiled with the same flags (sanitizers, cross
# compiler) as the code under test.
set(UVO_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest source tree")
if(NOT TARGET gtest)
  if(NOT EXISTS ${UVO_GTEST_SOURCE_DIR}/CMakeLists.txt)
    message(FATAL_ERROR "GoogleTest sources not found at ${UVO_GTEST_SOURCE_DIR}: install the 'googletest' package")
  endif()
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
  add_subdirectory(${UVO_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/_googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# uvo_add_gtest(NAME <name> SOURCES <files...> [LIBS <targets...>]
#               [LABELS <labels...>] [ENVIRONMENT <k=v...>] [TIMEOUT <s>])
# One test executable, run by CTest as one test, with the shared helpers of
# tests/support on its include path. Label "concurrency" puts it in
# the ThreadSanitizer gate and gives it limits that match such work, so that
# a deadlock fails fast: TIMEOUT (default 60 s) for the program and
# CASE_LIMIT (default 30 s) for each test case, which names the case that
# hung (tests/support/case_watchdog.cpp). Other tests default to 300 s.
# Under an emulator (cross builds) the concurrency limits are five times as
# long.
function(uvo_add_gtest)
  cmake_parse_arguments(T "" "NAME;TIMEOUT;CASE_LIMIT" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  uvo_warnings(${T_NAME})
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  if("concurrency" IN_LIST T_LABELS)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/case_watchdog.cpp)
    if(NOT T_TIMEOUT)
      set(T_TIMEOUT 60)
    endif()
    if(NOT T_CASE_LIMIT)
      set(T_CASE_LIMIT 30)
    endif()
    if(CMAKE_CROSSCOMPILING)
      math(EXPR T_TIMEOUT "${T_TIMEOUT} * 5")
      math(EXPR T_CASE_LIMIT "${T_CASE_LIMIT} * 5")
    endif()
    list(APPEND T_ENVIRONMENT UVO_TEST_CASE_LIMIT_S=${T_CASE_LIMIT})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES TIMEOUT ${T_TIMEOUT})
  if(T_LABELS)
    set_tests_properties(${T_NAME} PROPERTIES LABELS "${T_LABELS}")
  endif()
  if(T_ENVIRONMENT)
    set_tests_properties(${T_NAME} PROPERTIES ENVIRONMENT "${T_ENVIRONMENT}")
  endif()
endfunction()
