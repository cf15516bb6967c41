# Installs the build tree into a fresh prefix, then checks what an outside project sees:
#   - every package has a CMake package and a pkg-config file (zelbase included); the
#     pkg-config files force no language level; GMP is found on the consumer's side, never
#     by the path it had here;
#   - an outside project finds every library with find_package and with pkg-config, and its
#     program (the containers used the standard C++ way) runs;
#   - a dropped container result is reported under -Werror=unused-result;
#   - a client built by clang++ (when there is one) catches a located error raised inside
#     an installed library and prints its location;
#   - a client built as a user's release build (-O3 -Wall -Wextra -Werror), by g++ and by
#     clang++, compiles the headers' most inlined paths without a warning and runs; so does
#     one (-O2 and -O3) that keeps standard maps in the state and environment of a run;
#   - a client linked by hand, by each compiler there is, with nothing but -l<library>
#     (-lpellow, -lvorel: no pkg-config, no CMake) links, although the headers' inline code
#     calls libzelbase, and runs; -l<library> alone resolves for every library, and a program
#     that calls nothing of libzelbase does not depend on it;
#   - the Debian package built by CPack, unpacked into a scratch root, serves the same
#     outside project and the same hand-linked clients.
string(REPLACE "," ";" LIBRARIES "${LIBRARIES}")
# SOURCE_DIR is the outside project (tests/install/consumer); the clang client is beside it.
get_filename_component(INSTALL_TESTS ${SOURCE_DIR} DIRECTORY)
load_cache(${BUILD_DIR} READ_WITH_PREFIX BUILT_ CMAKE_CXX_COMPILER)
set(CXX ${BUILT_CMAKE_CXX_COMPILER})
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
  RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "install failed")
endif()

foreach(lib IN LISTS LIBRARIES ITEMS zelbase)
  set(pc ${prefix}/lib/pkgconfig/${lib}.pc)
  if(NOT EXISTS ${prefix}/lib/cmake/${lib}/${lib}Config.cmake)
    continue()  # a library that is not built yet
  endif()
  if(NOT EXISTS ${pc})
    message(FATAL_ERROR "${lib} has a CMake package but no pkg-config file")
  endif()
  file(READ ${pc} text)
  if(text MATCHES "-std=")
    message(FATAL_ERROR "${lib}.pc forces a language level:\n${text}")
  endif()
endforeach()
file(GLOB exported ${prefix}/lib/cmake/*/*Targets*.cmake)
foreach(f IN LISTS exported)
  file(READ ${f} text)
  if(text MATCHES "libgmp")
    message(FATAL_ERROR "${f} names GMP by the path it had in this build")
  endif()
endforeach()

function(build_and_run name source_dir)
  execute_process(COMMAND ${CMAKE_COMMAND} -S ${source_dir} -B ${WORK_DIR}/${name} -G ${GENERATOR}
    -DCMAKE_PREFIX_PATH=${prefix} "-DLIBRARIES=${LIBRARIES}" ${ARGN}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "configuring ${name} failed:\n${out}\n${err}")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/${name}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "building ${name} failed:\n${out}\n${err}")
  endif()
endfunction()

function(run program)
  execute_process(COMMAND ${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${program} failed (${rc}):\n${out}\n${err}")
  endif()
  message(STATUS "${out}")
endfunction()

build_and_run(build ${SOURCE_DIR})
run(${WORK_DIR}/build/consumer)
run(${WORK_DIR}/build/pc_consumer)

# A dropped result, compiled against the installed headers alone.
file(WRITE ${WORK_DIR}/dropped.cpp
  "#include <vorel/Data/Set.hpp>\nint main() {\n  const vorel::Data::Set::Set<int> s{1};\n"
  "  vorel::Data::Set::insert(2, s);\n}\n")
execute_process(COMMAND ${CXX} -std=c++20 -fsyntax-only -Werror=unused-result -I${prefix}/include ${WORK_DIR}/dropped.cpp
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(rc EQUAL 0 OR NOT err MATCHES "ignoring return value")
  message(FATAL_ERROR "a dropped insert result was not reported:\n${err}")
endif()

# A client built under AddressSanitizer against these release libraries, with a part of its
# own built the plain way: containers built on either side are shared and freed on the
# other, and every node goes back the way it was allocated.
build_and_run(asan ${INSTALL_TESTS}/asan_client)
run(${WORK_DIR}/asan/asan_client)

find_program(CLANGXX NAMES clang++ clang++-14)
if(CLANGXX)
  build_and_run(clang ${INSTALL_TESTS}/clang_client -DCMAKE_CXX_COMPILER=${CLANGXX})
  run(${WORK_DIR}/clang/clang_client)
else()
  message(STATUS "no clang++: the client built by another compiler is not checked")
endif()

# A user's optimised build with warnings as errors, by each compiler there is.
find_program(GXX NAMES g++-12 g++)
foreach(compiler IN ITEMS GXX CLANGXX)
  if(${compiler})
    build_and_run(release_${compiler} ${INSTALL_TESTS}/release_client -DCMAKE_CXX_COMPILER=${${compiler}}
      -DCMAKE_BUILD_TYPE=Release)
    run(${WORK_DIR}/release_${compiler}/release_client)
    run(${WORK_DIR}/release_${compiler}/release_client_O2)
    if(EXISTS ${prefix}/lib/cmake/modrun/modrunConfig.cmake)
      build_and_run(modrun_${compiler} ${INSTALL_TESTS}/modrun_client -DCMAKE_CXX_COMPILER=${${compiler}}
        -DCMAKE_BUILD_TYPE=Release)
      run(${WORK_DIR}/modrun_${compiler}/modrun_client_O2)
      run(${WORK_DIR}/modrun_${compiler}/modrun_client_O3)
    endif()
  else()
    message(STATUS "no ${compiler}: the release client is not built by it")
  endif()
endforeach()

# Clients linked by hand against the prefix the way a harness is built without a build
# system: the development name lib<library>.so must bring libzelbase with it.
find_program(READELF NAMES readelf)
function(hand_link tag)
  foreach(compiler IN ITEMS CXX CLANGXX)
    if(NOT ${compiler})
      continue()
    endif()
    foreach(lib IN ITEMS pellow vorel)
      if(NOT EXISTS ${prefix}/lib/cmake/${lib}/${lib}Config.cmake)
        continue()
      endif()
      set(program ${WORK_DIR}/hand_${tag}_${compiler}_${lib})
      execute_process(COMMAND ${${compiler}} -std=c++20 -O2 -DNDEBUG -I${prefix}/include
        ${INSTALL_TESTS}/hand_client/${lib}_main.cpp -o ${program}
        -L${prefix}/lib -l${lib} -lgmpxx -lgmp -Wl,-rpath,${prefix}/lib
        RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "linking ${lib}_main.cpp by hand with -l${lib} (${${compiler}}, ${prefix}) failed:\n${out}\n${err}")
      endif()
      run(${program})
    endforeach()
  endforeach()
  # Every library's -l<library> alone, in a program that uses none of them.
  file(WRITE ${WORK_DIR}/empty.cpp "int main() {}\n")
  foreach(lib IN LISTS LIBRARIES)
    if(NOT EXISTS ${prefix}/lib/cmake/${lib}/${lib}Config.cmake)
      continue()
    endif()
    set(program ${WORK_DIR}/hand_${tag}_empty_${lib})
    execute_process(COMMAND ${CXX} ${WORK_DIR}/empty.cpp -o ${program} -L${prefix}/lib -Wl,--no-as-needed -l${lib}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "linking an empty program with -l${lib} (${prefix}) failed:\n${out}\n${err}")
    endif()
    if(READELF)
      execute_process(COMMAND ${READELF} -d ${program} RESULT_VARIABLE rc OUTPUT_VARIABLE out)
      if(NOT rc EQUAL 0 OR NOT out MATCHES "\\[lib${lib}\\.so\\.[0-9]+\\]" OR out MATCHES "libzelbase")
        message(FATAL_ERROR "an empty program linked with -l${lib} needs more than lib${lib}.so.<version>:\n${out}")
      endif()
    endif()
  endforeach()
endfunction()
hand_link(prefix)

# The Debian package that CPack makes of this build, unpacked into a scratch root: the same
# outside project finds every library in it, through CMake and through pkg-config.
find_program(DPKG NAMES dpkg)
if(DPKG)
  set(cpack_command ${CMAKE_CPACK_COMMAND})
  if(NOT cpack_command)
    set(cpack_command cpack)
  endif()
  execute_process(COMMAND ${cpack_command} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${WORK_DIR}/package
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(GLOB debs ${WORK_DIR}/package/*.deb)
  if(NOT rc EQUAL 0 OR NOT debs)
    message(FATAL_ERROR "cpack made no Debian package:\n${out}\n${err}")
  endif()
  list(GET debs 0 deb)
  execute_process(COMMAND ${DPKG} -x ${deb} ${WORK_DIR}/debroot RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "dpkg -x ${deb} failed:\n${err}")
  endif()
  set(prefix ${WORK_DIR}/debroot/usr)
  build_and_run(deb ${SOURCE_DIR})
  run(${WORK_DIR}/deb/consumer)
  run(${WORK_DIR}/deb/pc_consumer)
  hand_link(deb)
else()
  message(STATUS "no dpkg: the Debian package is not checked")
endif()
