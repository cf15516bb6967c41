# Packages (`cpack` in a release build directory): a Debian package of the libraries,
# headers, CMake packages and pkg-config files, and a source archive (`cpack --config
# CPackSourceConfig.cmake`). One package holds the whole suite: the libraries are built and
# versioned together, and every header of a library is part of its interface.
set(CPACK_PACKAGE_NAME "libzel-dev")
set(CPACK_PACKAGE_VENDOR "zel suite")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Persistent containers, pretty-printing, XHTML, capability layers, coverage data and runtime services for C++20")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "zel suite maintainers <zel@localhost>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
# The headers include GMP's C++ interface; a client needs a C++20 compiler's runtime.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgmp-dev, libstdc++6 (>= 12)")
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_PACKAGE_FILE_NAME "zel-suite-${PROJECT_VERSION}")
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build/" "/\\\\.cache/" "\\\\.swp$")
include(CPack)
