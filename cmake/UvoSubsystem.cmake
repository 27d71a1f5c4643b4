# uvo_subsystem(<name> [DEPENDS <subsystems...>])
# Called from <name>/CMakeLists.txt. The subsystem's code compiles into the
# object library uvo_<name>, whose include path holds only:
#   <name>/src       its own private sources ("client/kolog_format.h");
#   <name>/include   its public, installed headers (<uvofyrofw/...>);
#   the headers of each subsystem in DEPENDS: that subsystem's include/ and
#   the internal set it publishes for its neighbours in <dep>/internal
#   (<log_base_internal/...>); DEPENDS may also name "contracts", the records
#   shared with the kernel, the vendor library and the stand-ins
#   (<uvo_contracts/...>).
# A subsystem depends only on those added before it, which are the layers
# below it; the dependencies are kept in the global property
# UVO_SUBSYSTEM_DEPENDS as "<name>:<dep>,<dep>" entries for the include-rule
# test.
# The target uvo_<name>_headers carries <name>/include and <name>/internal for
# the subsystems, tests and tools that depend on it, uvo_<name>_private adds
# <name>/src for the subsystem's own white-box tests. Subfolders add sources
# with target_sources(uvo_<name> PRIVATE ...).
function(uvo_subsystem name)
  cmake_parse_arguments(S "" "" "DEPENDS" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR})

  add_library(uvo_${name}_headers INTERFACE)
  target_include_directories(uvo_${name}_headers INTERFACE
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<BUILD_INTERFACE:${dir}/include>)
  if(IS_DIRECTORY ${dir}/internal)
    target_include_directories(uvo_${name}_headers INTERFACE $<BUILD_INTERFACE:${dir}/internal>)
  endif()

  # White-box tests of this subsystem reach its private headers through
  # uvo_<name>_private; library code never links it.
  add_library(uvo_${name}_private INTERFACE)
  target_include_directories(uvo_${name}_private INTERFACE ${dir}/src)
  target_link_libraries(uvo_${name}_private INTERFACE uvo_${name}_headers)

  add_library(uvo_${name} OBJECT)
  set_target_properties(uvo_${name} PROPERTIES
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(uvo_${name} PRIVATE UVO_BUILDING_LIBRARY)
  target_include_directories(uvo_${name} PRIVATE ${dir}/src)
  target_link_libraries(uvo_${name} PRIVATE uvo_${name}_headers)
  foreach(dep IN LISTS S_DEPENDS)
    if(TARGET uvo_${dep}_headers)
      target_link_libraries(uvo_${name} PRIVATE uvo_${dep}_headers)
    elseif(dep STREQUAL "contracts" AND TARGET uvo_contracts)
      target_link_libraries(uvo_${name} PRIVATE uvo_contracts)
    else()
      message(FATAL_ERROR "uvo_subsystem(${name}): ${dep} is not a subsystem added before ${name}")
    endif()
  endforeach()
  string(REPLACE ";" "," deps "${S_DEPENDS}")
  set_property(GLOBAL APPEND PROPERTY UVO_SUBSYSTEM_DEPENDS "${name}:${deps}")
  uvo_warnings(uvo_${name})

  # The shared library and its static twin carry the objects; users of the
  # library see the public headers.
  target_link_libraries(uvofyrofw PRIVATE uvo_${name})
  target_include_directories(uvofyrofw PUBLIC $<BUILD_INTERFACE:${dir}/include>)
  target_link_libraries(uvofyrofw_internal PUBLIC uvo_${name} uvo_${name}_headers)
endfunction()
