# Warnings for the project's own code. With g++, four are off because g++ 12 reports them
# falsely at -O2 and above, inside the standard library's own code: -Wrestrict and
# -Warray-bounds (std::string's operator+), -Wmaybe-uninitialized (std::optional's
# payload) and -Wstringop-overflow (atomic loads on a branch the optimiser has not
# pruned). The sanitizer builds check what they would.
set(ZEL_WARNINGS -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Werror)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  list(APPEND ZEL_WARNINGS -Wshadow=local -Wno-restrict -Wno-array-bounds -Wno-maybe-uninitialized
       -Wno-stringop-overflow)
endif()

# zel_library_build_settings(<target>)
#   What every shared library of the suite (zelbase's compiled part included) is built
#   with: the project's warnings, source paths as the tree names them, the version and
#   default visibility. An installed library finds the libraries it links beside itself.
function(zel_library_build_settings name)
  target_compile_options(${name} PRIVATE ${ZEL_WARNINGS})
  # The places that errors carry (__FILE__, std::source_location) name files by their path
  # inside the source tree, not by where the tree lay on the machine that built it. A
  # compiler cache may hand the compiler paths relative to the directory it compiles in, so
  # that form is mapped too. Debug information keeps full paths.
  target_compile_options(${name} PRIVATE -fmacro-prefix-map=${PROJECT_SOURCE_DIR}/=)
  foreach(from IN ITEMS ${CMAKE_BINARY_DIR} ${CMAKE_CURRENT_BINARY_DIR})
    file(RELATIVE_PATH up ${from} ${PROJECT_SOURCE_DIR})
    string(REGEX REPLACE "/+$" "" up "${up}")
    if(up AND NOT IS_ABSOLUTE "${up}")
      target_compile_options(${name} PRIVATE -fmacro-prefix-map=${up}/=)
    endif()
  endforeach()
  set_target_properties(${name} PROPERTIES
    VERSION ${PROJECT_VERSION} SOVERSION ${PROJECT_VERSION_MAJOR}
    CXX_VISIBILITY_PRESET default
    INSTALL_RPATH "$ORIGIN")
endfunction()

# zel_add_library(<name> [DEPENDS <other deliverables>])
#   Defines the shared library <name> from every .cpp below <name>/, installs it with its
#   headers, a CMake package (<name>::<name>) and a pkg-config file.
function(zel_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${name} SHARED ${sources})
  add_library(${name}::${name} ALIAS ${name})
  target_link_libraries(${name} PUBLIC zelbase)
  foreach(dep IN LISTS ARG_DEPENDS)
    target_link_libraries(${name} PUBLIC ${dep})
  endforeach()
  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  zel_library_build_settings(${name})

  # The installed development name lib<name>.so is not a symbolic link but a linker script
  # (cmake/libraryLinkScript.so.in), so that a plain -l<name> brings libzelbase with it. The
  # CMake package's imported target names the versioned file itself.
  install(TARGETS ${name} EXPORT ${name}Targets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} NAMELINK_SKIP
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  set(ZEL_PACKAGE ${name})
  configure_file(${PROJECT_SOURCE_DIR}/cmake/libraryLinkScript.so.in
    ${PROJECT_BINARY_DIR}/linkscript/lib${name}.so @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/linkscript/lib${name}.so
    DESTINATION ${CMAKE_INSTALL_LIBDIR})
  install(DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/${name}
    FILES_MATCHING PATTERN "*.hpp")
  install(EXPORT ${name}Targets NAMESPACE ${name}:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})

  set(ZEL_PACKAGE_DEPENDS "${ARG_DEPENDS}")
  configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/libraryConfig.cmake.in
    ${PROJECT_BINARY_DIR}/${name}Config.cmake INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})
  write_basic_package_version_file(${PROJECT_BINARY_DIR}/${name}ConfigVersion.cmake
    COMPATIBILITY SameMinorVersion)
  install(FILES ${PROJECT_BINARY_DIR}/${name}Config.cmake ${PROJECT_BINARY_DIR}/${name}ConfigVersion.cmake
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/${name})

  set(ZEL_PC_REQUIRES "")
  foreach(dep IN LISTS ARG_DEPENDS)
    string(APPEND ZEL_PC_REQUIRES " ${dep}")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/library.pc.in ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
