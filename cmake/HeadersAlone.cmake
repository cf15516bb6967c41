# headers_alone: every header of zelbase and of the libraries compiles when it is the first
# and only one a file includes. One syntax check per header (g++ -fsyntax-only on a file
# holding its #include), each a build step of its own that the build tool runs in parallel
# and repeats only when the header or one it reaches changes (the compiler's depfile).
set(zel_alone_dirs zelbase ${ZEL_LIBRARIES})
set(zel_alone_headers "")
foreach(dir IN LISTS zel_alone_dirs)
  file(GLOB_RECURSE found CONFIGURE_DEPENDS RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${dir}/*.hpp)
  list(APPEND zel_alone_headers ${found})
endforeach()
list(SORT zel_alone_headers)

set(zel_alone_flags ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} ${ZEL_WARNINGS}
  -I${PROJECT_SOURCE_DIR} -I${PROJECT_BINARY_DIR}/generated -I${GMP_INCLUDE_DIR})
set(zel_alone_stamps "")
foreach(header IN LISTS zel_alone_headers)
  set(base ${PROJECT_BINARY_DIR}/headers_alone/${header})
  file(CONFIGURE OUTPUT ${base}.cpp CONTENT "#include \"${header}\"\n")
  add_custom_command(OUTPUT ${base}.stamp
    COMMAND ${CMAKE_CXX_COMPILER} ${zel_alone_flags} -fsyntax-only -MD -MF ${base}.d -MT ${base}.stamp ${base}.cpp
    COMMAND ${CMAKE_COMMAND} -E touch ${base}.stamp
    DEPENDS ${base}.cpp ${PROJECT_SOURCE_DIR}/${header}
    DEPFILE ${base}.d
    COMMENT "Header alone: ${header}"
    VERBATIM)
  list(APPEND zel_alone_stamps ${base}.stamp)
endforeach()
add_custom_target(headers_alone ALL DEPENDS ${zel_alone_stamps})
