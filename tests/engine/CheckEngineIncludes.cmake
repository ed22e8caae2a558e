# Fails when a file of the engine includes anything but a standard C++ header or the engine's own.
# The one exception: ByteScan.h, the engine's only use of vector instructions, includes the
# compiler's intrinsics headers.
cmake_minimum_required(VERSION 3.25)
set(allowed algorithm array bit cstddef cstdint cstring filesystem limits memory optional stdexcept string
    string_view utility vector)
set(intrinsics immintrin.h emmintrin.h arm_neon.h)
file(GLOB sources "${ENGINE_DIR}/*.h" "${ENGINE_DIR}/*.cpp")
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"engine/[A-Za-z]+\\.h\"")
      continue()
    endif()
    if(line MATCHES "#[ \t]*include[ \t]*<([a-z_]+)>" AND CMAKE_MATCH_1 IN_LIST allowed)
      continue()
    endif()
    if(name STREQUAL "ByteScan.h" AND line MATCHES "#[ \t]*include[ \t]*<([a-z_]+\\.h)>"
       AND CMAKE_MATCH_1 IN_LIST intrinsics)
      continue()
    endif()
    message(FATAL_ERROR "${source}: the engine must not include this: ${line}")
  endforeach()
endforeach()
