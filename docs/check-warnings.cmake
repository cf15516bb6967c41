# Fails when Doxygen warned about anything; prints every warning.
file(STRINGS ${LOG} lines)
foreach(line IN LISTS lines)
  message("${line}")
endforeach()
list(LENGTH lines count)
if(count GREATER 0)
  message(FATAL_ERROR "the reference has ${count} warning line(s)")
endif()
