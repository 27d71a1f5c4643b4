# Target docs: the API reference, HTML made by Doxygen from the installed
# headers into <build>/docs/html (index.html). The headers' own comments are
# its text (cmake/doxygen_comments.awk turns them into documentation); the
# target fails when a public declaration has no comment, and when a header
# belongs to no area below.

# The area of each public header, by base name; the areas are defined in
# docs/api/groups.dox.
set(UVO_DOCS_GROUPS
  fyro_interface.h=accelerator fyro_depth.h=accelerator fyro_ion_device.h=accelerator
  bounded_types.h=bounded bounded_memory.h=bounded bounded_string.h=bounded
  bounded_format.h=bounded bounded_scan.h=bounded bounded_runtime.h=bounded
  kolog_base.h=logging kolog_record.h=logging
  ref_counting.h=objects parcel.h=objects observer.h=objects
  string_utils.h=text unicode_conversion.h=text paths.h=text datetime.h=text
  worker_thread.h=threads task_pool.h=threads io_reactor.h=threads timer_reactor.h=threads
  interval_timer.h=threads spin_rw_lock.h=threads
  file_contents.h=files mapped_file.h=files ashmem.h=files
  export.h=library uvofyrofw.h=library zeto.h=library)

find_package(Doxygen QUIET)
find_program(UVO_AWK NAMES awk)
if(NOT DOXYGEN_EXECUTABLE OR NOT UVO_AWK)
  add_custom_target(docs
    COMMAND ${CMAKE_COMMAND} -E echo "docs: doxygen and awk are needed (apt-get install doxygen)"
    COMMAND ${CMAKE_COMMAND} -E false)
  return()
endif()

set(uvo_docs_dirs ${PROJECT_SOURCE_DIR}/include/uvofyrofw)
foreach(dir bounds_check log_base buffer framework utils)
  list(APPEND uvo_docs_dirs ${PROJECT_SOURCE_DIR}/${dir}/include/uvofyrofw)
endforeach()
set(uvo_docs_headers)
foreach(dir IN LISTS uvo_docs_dirs)
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  list(APPEND uvo_docs_headers ${headers})
endforeach()

# A header without an area fails the target before doxygen runs.
set(uvo_docs_unmapped)
foreach(header IN LISTS uvo_docs_headers)
  get_filename_component(name ${header} NAME)
  set(found ${UVO_DOCS_GROUPS})
  list(FILTER found INCLUDE REGEX "^${name}=")
  if(NOT found)
    list(APPEND uvo_docs_unmapped ${name})
  endif()
endforeach()
set(uvo_docs_check)
if(uvo_docs_unmapped)
  list(JOIN uvo_docs_unmapped ", " names)
  set(uvo_docs_check
    COMMAND ${CMAKE_COMMAND} -E echo "docs: ${names} belong to no area of UVO_DOCS_GROUPS in cmake/UvoDocs.cmake"
    COMMAND ${CMAKE_COMMAND} -E false)
endif()

set(UVO_DOCS_OUTPUT ${PROJECT_BINARY_DIR}/docs)
list(JOIN uvo_docs_headers " " UVO_DOCS_INPUT)
string(APPEND UVO_DOCS_INPUT " ${PROJECT_SOURCE_DIR}/docs/api/groups.dox")
list(JOIN uvo_docs_dirs " " UVO_DOCS_INCLUDE_PATH)
list(JOIN UVO_DOCS_GROUPS " " uvo_docs_groups)
set(UVO_DOCS_FILTER "${UVO_AWK} -v 'groups=${uvo_docs_groups}' -f ${PROJECT_SOURCE_DIR}/cmake/doxygen_comments.awk")
configure_file(${PROJECT_SOURCE_DIR}/cmake/Doxyfile.in ${UVO_DOCS_OUTPUT}/Doxyfile @ONLY)

add_custom_command(OUTPUT ${UVO_DOCS_OUTPUT}/html/index.html
  ${uvo_docs_check}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${UVO_DOCS_OUTPUT}/html
  COMMAND ${DOXYGEN_EXECUTABLE} ${UVO_DOCS_OUTPUT}/Doxyfile
  DEPENDS ${uvo_docs_headers} ${PROJECT_SOURCE_DIR}/docs/api/groups.dox
          ${PROJECT_SOURCE_DIR}/cmake/doxygen_comments.awk ${UVO_DOCS_OUTPUT}/Doxyfile
  WORKING_DIRECTORY ${UVO_DOCS_OUTPUT}
  COMMENT "API reference: ${UVO_DOCS_OUTPUT}/html/index.html"
  VERBATIM)
add_custom_target(docs DEPENDS ${UVO_DOCS_OUTPUT}/html/index.html)
