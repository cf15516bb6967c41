# Compiles SOURCE and passes only when the compilation fails with the expected text.
# The file's first line is "// expect: <text>"; optional lines after it:
#   "// flags: <compiler flags>"   extra flags for this compilation;
#   "// max-lines: <n>"            the compiler's whole report has at most n lines;
#   "// without: generated"        the build's generated headers (GENERATED) are left off
#                                  the include path, and the file must compile with them.
file(STRINGS ${SOURCE} head LIMIT_COUNT 6)
list(GET head 0 first)
string(REGEX REPLACE "^// expect: " "" expected "${first}")
set(flags "")
set(max_lines "")
set(generated -I${GENERATED})
foreach(line IN LISTS head)
  if(line MATCHES "^// flags: (.*)$")
    separate_arguments(flags UNIX_COMMAND "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^// max-lines: ([0-9]+)$")
    set(max_lines ${CMAKE_MATCH_1})
  elseif(line MATCHES "^// without: generated$")
    set(generated "")
  endif()
endforeach()
execute_process(
  COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} ${generated} -I${INCLUDE} -I${GMP_INCLUDE} ${SOURCE}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0)
  message(FATAL_ERROR "${SOURCE} compiled, but must not")
endif()
string(FIND "${out}${err}" "${expected}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "the compiler did not report \"${expected}\":\n${err}")
endif()
if(max_lines)
  string(REGEX MATCHALL "\n" newlines "${out}${err}")
  list(LENGTH newlines lines)
  if(lines GREATER max_lines)
    message(FATAL_ERROR "the compiler's report has ${lines} lines, more than ${max_lines}:\n${err}")
  endif()
endif()
if(NOT generated)
  execute_process(
    COMMAND ${CXX} -std=c++20 -fsyntax-only ${flags} -I${GENERATED} -I${INCLUDE} -I${GMP_INCLUDE} ${SOURCE}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${SOURCE} must compile with the generated headers, but:\n${err}")
  endif()
endif()
message(STATUS "rejected as expected: ${expected}")
