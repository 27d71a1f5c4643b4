include(CMakePackageConfigHelpers)

# Public headers: each subsystem's include/ folder.
foreach(dir bounds_check log_base buffer framework utils)
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/include)
    install(DIRECTORY ${dir}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)
  endif()
endforeach()

install(TARGETS uvofyrofw EXPORT uvofyrofwTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT uvofyrofwTargets NAMESPACE uvofyrofw::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/uvofyrofw COMPONENT dev)
configure_package_config_file(cmake/uvofyrofwConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/uvofyrofw)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/uvofyrofwConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/uvofyrofw COMPONENT dev)

# The pkg-config file names the prefix given at install time (cmake --install
# --prefix DIR, or /usr in the packages), so that its folders are plain
# absolute paths: they reach clients' command lines and RUNPATHs as they
# stand. pkg-config --define-prefix finds a prefix that was moved.
foreach(kind LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${kind}}")
    set(UVO_PC_${kind} "${CMAKE_INSTALL_${kind}}")
  else()
    set(UVO_PC_${kind} "\${prefix}/${CMAKE_INSTALL_${kind}}")
  endif()
endforeach()
set(uvo_pc_file ${CMAKE_CURRENT_BINARY_DIR}/pkgconfig/uvofyrofw.pc)
install(CODE "
  string(REGEX REPLACE \"/+$\" \"\" UVO_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(UVO_PC_LIBDIR [[${UVO_PC_LIBDIR}]])
  set(UVO_PC_INCLUDEDIR [[${UVO_PC_INCLUDEDIR}]])
  set(PROJECT_VERSION ${PROJECT_VERSION})
  configure_file(${CMAKE_CURRENT_SOURCE_DIR}/cmake/uvofyrofw.pc.in ${uvo_pc_file} @ONLY)"
  COMPONENT dev)
install(FILES ${uvo_pc_file} DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
