# uvo_add_host_gtest(NAME <name> SOURCES <files...> [LIBS <targets...>] [LABELS <labels...>])
# A test executable on the host platform's emulated devices: linked with the
# processor test support and the interposer.
function(uvo_add_host_gtest)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  uvo_add_gtest(NAME ${T_NAME} SOURCES ${T_SOURCES} LIBS uvo_test_processor ${T_LIBS} LABELS ${T_LABELS})
  uvo_link_host_interposer(${T_NAME})
endfunction()
