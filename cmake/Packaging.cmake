# Packages (`cpack` in a release build directory): a Debian package and a binary tarball of
# the libraries, headers, CMake packages and pkg-config files, and a source tarball
# (`cpack --config CPackSourceConfig.cmake`). One package holds the whole suite: the
# libraries are built and versioned together, and every header of a library is part of its
# interface.
#
# The Debian package installs under /usr, as Debian expects (its generator's default
# prefix); the tarballs unpack to one directory zel-suite-<version>/ holding include/, lib/
# and share/ (binary) or the source tree (source), to be moved anywhere: the CMake packages
# and pkg-config files find the files relative to themselves.
set(CPACK_PACKAGE_NAME "libzel-dev")
set(CPACK_PACKAGE_VENDOR "zel suite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Persistent containers, pretty-printing, XHTML, capability layers, coverage data and runtime services for C++20")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zel suite maintainers <zel@localhost>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR DEB TGZ)
# The binary tarball zel-suite-<version>-<system>-<processor>.tar.gz: its layout is set per
# generator in CPackGenerators.cmake.
set(CPACK_SYSTEM_NAME "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/CPackGenerators.cmake)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The headers include GMP's C++ interface; a client needs a C++20 compiler's runtime.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgmp-dev, libstdc++6 (>= 12)")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "zel-suite-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/\\\\.git$" "/build/" "/\\\\.cache/" "\\\\.swp$")
include(CPack)
