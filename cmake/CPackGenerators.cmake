# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE). The binary tarball
# unpacks to zel-suite-<version>/ holding include/, lib/ and share/; its file name also
# names the system, so that it never takes the source tarball's name. The Debian package
# keeps its generator's prefix, /usr, and the source tarball its own layout.
if(CPACK_GENERATOR STREQUAL "TGZ" AND NOT CPACK_INSTALLED_DIRECTORIES)
  set(CPACK_PACKAGE_FILE_NAME "zel-suite-${CPACK_PACKAGE_VERSION}-${CPACK_SYSTEM_NAME}")
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGING_INSTALL_PREFIX "/zel-suite-${CPACK_PACKAGE_VERSION}")
endif()
