include(CMakePackageConfigHelpers)

# Public headers: each subsystem's include/ folder.
foreach(dir bounds_check log_base buffer framework utils)
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include)
    install(DIRECTORY ${dir}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
  endif()
endforeach()

install(TARGETS uvofyrofw EXPORT uvofyrofwTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT uvofyrofwTargets NAMESPACE uvofyrofw::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/uvofyrofw)
configure_package_config_file(cmake/uvofyrofwConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/uvofyrofw)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/uvofyrofw)

# The pkg-config file finds the prefix from its own place, so the installed
# tree can be moved.
file(RELATIVE_PATH UVO_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" UVO_PC_TO_PREFIX "${UVO_PC_TO_PREFIX}")
configure_file(cmake/uvofyrofw.pc.in ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofw.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofw.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
