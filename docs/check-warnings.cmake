# Fails when Doxygen warned about a header under STRICT; prints every other warning.
file(STRINGS ${LOG} lines)
set(bad 0)
foreach(line IN LISTS lines)
  message("${line}")
  # Doxygen cannot place a specialisation of a standard library template (a range trait).
  if(line MATCHES "/${STRICT}" AND NOT line MATCHES "documented symbol '[^']*std::[^']*' was not declared")
    set(bad 1)
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "the reference has warnings for public headers under ${STRICT}")
endif()
