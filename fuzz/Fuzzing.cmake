# Fuzzing with libFuzzer: never part of the default build, and clang only. Everything in the
# build is instrumented for coverage and checked by AddressSanitizer and UndefinedBehaviorSanitizer,
# so a finding in the engine stops the fuzzer, not only one in the harness.
option(KOVRIN_FUZZ "Build the libFuzzer harnesses in fuzz/ (clang only)" OFF)
if(KOVRIN_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "KOVRIN_FUZZ needs clang: configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  add_subdirectory(${CMAKE_CURRENT_LIST_DIR} ${CMAKE_BINARY_DIR}/fuzz)
endif()
