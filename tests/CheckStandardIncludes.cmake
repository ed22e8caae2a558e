# Fails when a file of SOURCE_DIR includes anything but a standard C++ header or a header of the
# folders named in OWN (a list) or one of the HEADERS (paths parted by "|"), so a folder that must
# build without a toolkit or a system header stays that way. VECTOR_HEADER, if given, names the one
# file of the folder that may also include the compiler's vector intrinsics headers.
cmake_minimum_required(VERSION 3.25)
set(allowed algorithm array atomic bit cstddef cstdint cstdlib cstring filesystem functional limits memory optional
    span stdexcept string string_view system_error utility vector)
set(intrinsics immintrin.h emmintrin.h arm_neon.h)
file(GLOB sources "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp")
string(REPLACE ";" "|" own "${OWN}")
string(REPLACE "|" ";" headers "${HEADERS}")
foreach(source IN LISTS sources)
  get_filename_component(name "${source}" NAME)
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "#[ \t]*include[ \t]*\"(${own})/[A-Za-z]+\\.h\"")
      continue()
    endif()
    if(line MATCHES "#[ \t]*include[ \t]*\"([A-Za-z/]+\\.h)\"" AND CMAKE_MATCH_1 IN_LIST headers)
      continue()
    endif()
    if(line MATCHES "#[ \t]*include[ \t]*<([a-z_]+)>" AND CMAKE_MATCH_1 IN_LIST allowed)
      continue()
    endif()
    if(DEFINED VECTOR_HEADER AND name STREQUAL VECTOR_HEADER
       AND line MATCHES "#[ \t]*include[ \t]*<([a-z_]+\\.h)>" AND CMAKE_MATCH_1 IN_LIST intrinsics)
      continue()
    endif()
    message(FATAL_ERROR "${source}: this folder must not include this: ${line}")
  endforeach()
endforeach()
