# FindGMP: the GNU multiple-precision library with its C++ interface.
#
# Defines the imported targets GMP::gmp and GMP::gmpxx (which links GMP::gmp), and
# GMP_FOUND, GMP_INCLUDE_DIR, GMP_LIBRARY, GMPXX_LIBRARY. Searched through pkg-config
# first (gmp.pc, gmpxx.pc), then in the usual places; set GMP_ROOT to look elsewhere.
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(PC_GMPXX QUIET gmpxx)
endif()
find_path(GMP_INCLUDE_DIR gmpxx.h HINTS ${PC_GMPXX_INCLUDEDIR} ${PC_GMPXX_INCLUDE_DIRS})
find_library(GMP_LIBRARY gmp HINTS ${PC_GMPXX_LIBDIR} ${PC_GMPXX_LIBRARY_DIRS})
find_library(GMPXX_LIBRARY gmpxx HINTS ${PC_GMPXX_LIBDIR} ${PC_GMPXX_LIBRARY_DIRS})
mark_as_advanced(GMP_INCLUDE_DIR GMP_LIBRARY GMPXX_LIBRARY)

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(GMP REQUIRED_VARS GMP_LIBRARY GMPXX_LIBRARY GMP_INCLUDE_DIR
  VERSION_VAR PC_GMPXX_VERSION)

if(GMP_FOUND)
  if(NOT TARGET GMP::gmp)
    add_library(GMP::gmp UNKNOWN IMPORTED)
    set_target_properties(GMP::gmp PROPERTIES IMPORTED_LOCATION "${GMP_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${GMP_INCLUDE_DIR}")
  endif()
  if(NOT TARGET GMP::gmpxx)
    add_library(GMP::gmpxx UNKNOWN IMPORTED)
    set_target_properties(GMP::gmpxx PROPERTIES IMPORTED_LOCATION "${GMPXX_LIBRARY}"
      INTERFACE_INCLUDE_DIRECTORIES "${GMP_INCLUDE_DIR}" INTERFACE_LINK_LIBRARIES GMP::gmp)
  endif()
endif()
