# Debian packages of an install, made by cpack in the build folder
# (cpack --config <build>/CPackConfig.cmake) into <build>/packages:
#   libuvofyrofw<SOVERSION>  the library (runtime component)
#   libuvofyrofw-dev         headers, the .so link, the CMake package and the
#                            pkg-config file (dev)
#   uvofyrofw-host           the host platform: uvo-host-run, kolog, the
#                            interposer with the emulated devices, and the
#                            stand-ins of the platform log service and the
#                            vendor library (host)
#   uvofyrofw-demo           fyro_demo (demo)
# for the architecture built: amd64, or arm64 from the aarch64 cross build.
# A library linked against the host's stand-ins of libkolog.so and
# libvornfyro.so depends on the host package that holds them; a device
# build that names the platform's own libraries does not.
set(UVO_PACKAGE_CONTACT "uvofyrofw maintainers <maintainers@uvofyrofw.invalid>"
  CACHE STRING "Maintainer field of the Debian packages")

if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(uvo_deb_arch arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
  set(uvo_deb_arch amd64)
else()
  set(uvo_deb_arch ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME uvofyrofw)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${UVO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${uvo_deb_arch})
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(uvo_version "(= ${PROJECT_VERSION})")
set(uvo_runtime_package libuvofyrofw${PROJECT_VERSION_MAJOR})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${uvo_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Fyro image accelerator framework and platform utilities
 libuvofyrofw drives the Fyro image accelerator through a small C
 interface, and carries a bounds-checked C runtime, a log client and the
 ZETO C++ utility library.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME libuvofyrofw-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "${uvo_runtime_package} ${uvo_version}")
set(CPACK_COMPONENT_DEV_DESCRIPTION "Fyro accelerator framework and platform utilities - development files
 Headers, the CMake package (find_package(uvofyrofw)) and the pkg-config
 file of libuvofyrofw.")
set(CPACK_DEBIAN_HOST_PACKAGE_NAME uvofyrofw-host)
set(CPACK_DEBIAN_HOST_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_HOST_DESCRIPTION "Host platform for libuvofyrofw
 Runs programs that use libuvofyrofw on a development host: the launcher
 uvo-host-run, the log reader kolog, the emulated accelerator, DMA heap and
 ashmem devices, and stand-ins of the platform log service and the vendor
 algorithm library.")
set(CPACK_DEBIAN_DEMO_PACKAGE_NAME uvofyrofw-demo)
set(CPACK_DEBIAN_DEMO_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS "${uvo_runtime_package} ${uvo_version}")
set(CPACK_COMPONENT_DEMO_DESCRIPTION "Demonstration of the Fyro accelerator framework
 fyro_demo runs images through every processor kind of the accelerator and
 writes what each flow produced; on a host, through uvo-host-run.")

set(CPACK_COMPONENTS_ALL runtime dev)
if(TARGET uvo_host_kolog OR TARGET uvo_host_interposer OR TARGET kolog)
  list(APPEND CPACK_COMPONENTS_ALL host)
endif()
if(TARGET fyro_demo)
  list(APPEND CPACK_COMPONENTS_ALL demo)
endif()
if(NOT UVO_PLATFORM_KOLOG_LIBRARY OR NOT UVO_VENDOR_ALGO_LIBRARY)
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "uvofyrofw-host ${uvo_version}")
  string(APPEND CPACK_DEBIAN_DEMO_PACKAGE_DEPENDS ", uvofyrofw-host ${uvo_version}")
endif()

# The C and C++ runtimes: dpkg-shlibdeps reads them from the binaries of a
# native build, finding the library and the host stand-ins in their build
# folders. It cannot
# read a cross build's (the target's libraries are not installed as its
# packages), which names the versions of this toolchain instead.
if(CMAKE_CROSSCOMPILING)
  set(UVO_DEB_SYSTEM_DEPENDS "libc6 (>= 2.34), libgcc-s1 (>= 3.4), libstdc++6 (>= 12)"
    CACHE STRING "Dependencies of the cross-built packages on the target's C and C++ runtimes")
  foreach(component RUNTIME HOST DEMO)
    if(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS)
      string(PREPEND CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${UVO_DEB_SYSTEM_DEPENDS}, ")
    else()
      set(CPACK_DEBIAN_${component}_PACKAGE_DEPENDS "${UVO_DEB_SYSTEM_DEPENDS}")
    endif()
  endforeach()
else()
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS
    ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/host/kolog_service ${PROJECT_BINARY_DIR}/host/vendor)
endif()
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

include(CPack)
